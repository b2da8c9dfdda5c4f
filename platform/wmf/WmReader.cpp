/*
 * Plays the audio streams of a media file through FFmpeg as timed blocks of 16-bit samples. The
 * caller's thread only queues commands, sets the clock or reads what was found out about the file;
 * a thread started by open() reads, decodes and converts. Results come back through the callback
 * on that thread: first the opened status, then the answers to start, stop and close, with samples
 * in between. The mutex guards what both sides touch and is not held during a callback, so a
 * callback may call the reader's methods.
 */
#include "WmReader.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

namespace wmf {

namespace {

enum class Command { Start, Stop, Close, Quit };

// One stream of the file. The pointers are not freed by a destructor: freeDecoders() does it, and
// an Output is copied into the vector only while they are still null.
struct Output
{
    int streamIndex = -1;
    // The format announced to the caller. It stays fixed; the converter brings each frame to it.
    WmMediaType type;
    // Decoding state, on the reader's thread only.
    AVCodecContext *codec = nullptr;
    SwrContext *swr = nullptr;
    AVChannelLayout outLayout = {};
    // What the converter was set up for: a stream may change its channel
    // layout, sample format or rate from one frame to the next.
    AVChannelLayout swrInLayout = {};
    // -1 matches no real sample format, so a fresh or reset output gets a converter with its next
    // frame.
    int swrInFormat = -1;
    int swrInRate = 0;
    // Sample frames handed over since the last start. Block times are computed from this total, so
    // rounding errors do not add up.
    qint64 framesDelivered = 0;
};

// Borrows its bytes from the reader's pcm vector, which the next conversion overwrites. A callback
// that needs them after onSample() returns must copy them.
class PcmBuffer final : public WmBuffer
{
public:
    PcmBuffer(const quint8 *data, quint32 length) : m_data(data), m_length(length) {}
    WmResult getBufferAndLength(const quint8 **data, quint32 *length) override
    {
        if (!data || !length)
            return WM_E_INVALIDARG;
        *data = m_data;
        *length = m_length;
        return WM_OK;
    }

private:
    const quint8 *m_data;
    quint32 m_length;
};

} // namespace

class WmReaderImpl
{
public:
    ~WmReaderImpl() { quit(); }

    // Returns as soon as the thread is started; whether the file could be opened arrives with
    // WM_STATUS_OPENED.
    WmResult open(const QString &fileName, WmReaderCallback *cb, void *ctx)
    {
        if (!cb)
            return WM_E_INVALIDARG;
        std::lock_guard<std::mutex> lock(m);
        // The thread lives on after close(), so a reader opens one file in its lifetime.
        if (thread.joinable())
            return WM_E_UNEXPECTED;
        // This reference is held until quit() has joined the thread, which may call back up to its
        // end.
        cb->addRef();
        callback = cb;
        openContext = ctx;
        path = fileName.toUtf8();
        thread = std::thread([this] { run(); });
        return WM_OK;
    }

    WmResult getDuration(qint64 &d)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!opened)
            return WM_E_UNEXPECTED;
        // A negative duration means that the file does not tell it.
        if (duration100ns < 0)
            return WM_E_NOT_FOUND;
        d = duration100ns;
        return WM_OK;
    }

    WmResult getOutputCount(quint32 &n)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!opened)
            return WM_E_UNEXPECTED;
        n = quint32(outputs.size());
        return WM_OK;
    }

    WmResult getOutputMediaType(quint32 i, WmMediaType &t)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!opened)
            return WM_E_UNEXPECTED;
        if (i >= outputs.size())
            return WM_E_INVALIDARG;
        t = outputs[i].type;
        return WM_OK;
    }

    WmResult setUserProvidedClock(bool on)
    {
        std::lock_guard<std::mutex> lock(m);
        userClock = on;
        // Wakes waitForClock(), which may be sleeping by the rules of the other clock.
        cv.notify_all();
        return WM_OK;
    }

    // Sets how far delivery may run, in 100 ns units; refused unless the caller provides the
    // clock.
    WmResult deliverTime(quint64 t)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!userClock)
            return WM_E_UNEXPECTED;
        deliverLimit = t;
        cv.notify_all();
        return WM_OK;
    }

    // WM_OK means that the command is queued, not carried out. Without an open() there is no
    // thread to take it.
    WmResult post(Command c, void *ctx = nullptr)
    {
        std::lock_guard<std::mutex> lock(m);
        if (!thread.joinable())
            return WM_E_UNEXPECTED;
        if (c == Command::Start)
            startContext = ctx;
        commands.push_back(c);
        cv.notify_all();
        return WM_OK;
    }

    // Quit goes behind the commands already queued, so an earlier stop or close is still answered.
    // The join must come before the input is freed and the callback released, since the thread
    // uses both. For the same reason this must not run inside a callback: a thread cannot join
    // itself. It also works on a reader that was never opened.
    void quit()
    {
        {
            std::lock_guard<std::mutex> lock(m);
            commands.push_back(Command::Quit);
            cv.notify_all();
        }
        if (thread.joinable())
            thread.join();
        freeInput();
        if (callback)
            callback->release();
        callback = nullptr;
    }

private:
    // ---- the reader's thread ------------------------------------------------

    void notify(WmStatus s, WmResult r, void *ctx) { callback->onStatus(s, r, ctx); }

    // The thread's life: one attempt to open, then commands in order until Quit.
    void run()
    {
        const WmResult r = openInput();
        {
            std::lock_guard<std::mutex> lock(m);
            // Set even when opening failed, in which case the getters find no outputs and no
            // duration. It comes before the notification so that the callback can already use
            // them.
            opened = true;
        }
        notify(WM_STATUS_OPENED, r, openContext);
        for (;;) {
            const Command c = nextCommand();
            switch (c) {
            case Command::Start:
                // Does not return at the end of the file but with the next command, which it takes
                // from the queue itself.
                deliver();
                break;
            case Command::Stop:
                // Reached only with no delivery running; a stop during delivery is answered in
                // handleDuringDelivery().
                notify(WM_STATUS_STOPPED, WM_OK, openContext);
                break;
            case Command::Close:
                // The file is released before the caller hears of it. The thread goes on, and a
                // later start finds no input and reports an error.
                freeInput();
                {
                    std::lock_guard<std::mutex> lock(m);
                    opened = false;
                }
                notify(WM_STATUS_CLOSED, WM_OK, openContext);
                break;
            case Command::Quit:
                return;
            }
        }
    }

    Command nextCommand()
    {
        std::unique_lock<std::mutex> lock(m);
        // The condition is tested under the lock, so a command posted before the wait is not
        // missed and a spurious wake-up does no harm.
        cv.wait(lock, [this] { return !commands.empty(); });
        const Command c = commands.front();
        commands.pop_front();
        return c;
    }

    WmResult openInput()
    {
        if (avformat_open_input(&fmt, path.constData(), nullptr, nullptr) < 0) {
            fmt = nullptr;
            return WM_E_FAIL;
        }
        if (avformat_find_stream_info(fmt, nullptr) < 0)
            return WM_E_FAIL;
        // Locked only now: opening and probing can take long, and callers of the getters should
        // not wait for them.
        std::lock_guard<std::mutex> lock(m);
        // FFmpeg counts in microseconds, the interface in 100 ns units: 2.5 s is 2500000 and
        // becomes 25000000.
        duration100ns = fmt->duration == AV_NOPTS_VALUE || fmt->duration < 0 ? -1 : fmt->duration * 10;
        // Each stream becomes an output, even one that delivers nothing, so output numbers equal
        // FFmpeg's stream numbers.
        for (unsigned i = 0; i < fmt->nb_streams; ++i) {
            const AVCodecParameters *par = fmt->streams[i]->codecpar;
            Output o;
            o.streamIndex = int(i);
            if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
                o.type.major = WmMajorType::Audio;
                o.type.isWaveFormat = true;
                o.type.formatSize = 18;
                WmWaveFormat &w = o.type.wave;
                w.formatTag = 1;
                // The stream's own channel count and rate are kept, only the samples become 16
                // bit. Stereo at 44100 Hz gives a blockAlign of 4 and 176400 bytes per second.
                w.channels = quint16(qBound(0, par->ch_layout.nb_channels, 0xffff));
                w.samplesPerSec = quint32(qMax(0, par->sample_rate));
                w.bitsPerSample = 16;
                w.blockAlign = quint16(w.channels * 2);
                w.avgBytesPerSec = w.samplesPerSec * w.blockAlign;
            } else if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
                o.type.major = WmMajorType::Video;
            }
            outputs.push_back(o);
        }
        return WM_OK;
    }

    // FFmpeg's free functions accept null and set the pointer to null, so this may run again, as
    // it does when quit() follows a close. The outputs and their types remain.
    void freeDecoders()
    {
        for (Output &o : outputs) {
            avcodec_free_context(&o.codec);
            freeConverter(o);
            av_channel_layout_uninit(&o.outLayout);
        }
    }

    void freeInput()
    {
        freeDecoders();
        avformat_close_input(&fmt);
    }

    // Opens a decoder for every audio output; false when a codec is missing.
    bool openDecoders()
    {
        for (Output &o : outputs) {
            // Decoders from an earlier start are used again. Outputs that are not audio get none,
            // and their packets are passed over.
            if (o.type.major != WmMajorType::Audio || o.codec)
                continue;
            const AVCodecParameters *par = fmt->streams[o.streamIndex]->codecpar;
            const AVCodec *dec = avcodec_find_decoder(par->codec_id);
            if (!dec)
                return false;
            o.codec = avcodec_alloc_context3(dec);
            if (!o.codec || avcodec_parameters_to_context(o.codec, par) < 0 || avcodec_open2(o.codec, dec, nullptr) < 0)
                return false;
            av_channel_layout_default(&o.outLayout, o.type.wave.channels);
        }
        return true;
    }

    static void freeConverter(Output &o)
    {
        swr_free(&o.swr);
        av_channel_layout_uninit(&o.swrInLayout);
        o.swrInFormat = -1;
        o.swrInRate = 0;
    }

    // Converts n input samples (none: what the converter still holds) to the
    // output's announced format and hands them over. False when they cannot be
    // converted.
    bool convertAndDeliver(quint32 outputIndex, Output &o, const quint8 *const *in, int n)
    {
        const int rate = int(o.type.wave.samplesPerSec);
        // An upper limit that includes samples the converter still holds from earlier calls; the
        // real count is known only after swr_convert().
        const int maxOut = swr_get_out_samples(o.swr, n);
        if (maxOut < 0)
            return false;
        if (maxOut == 0)
            return true;
        // The extra byte keeps the vector from being empty, even with a blockAlign of 0, so data()
        // points to real storage.
        pcm.resize(size_t(maxOut) * o.type.wave.blockAlign + 1);
        quint8 *outPlanes[1] = {pcm.data()};
        const int got = swr_convert(o.swr, outPlanes, maxOut, const_cast<const quint8 **>(in), n);
        if (got < 0)
            return false;
        if (got > 0) {
            PcmBuffer buffer(pcm.data(), quint32(got) * o.type.wave.blockAlign);
            // In 100 ns units: after 4410 sample frames at 44100 Hz the next block starts at
            // 1000000, that is 0.1 s. qMax() keeps a rate of 0 from dividing by zero.
            const qint64 time = o.framesDelivered * 10000000 / qMax(1, rate);
            const qint64 dur = qint64(got) * 10000000 / qMax(1, rate);
            callback->onSample(outputIndex, time, dur, 0, buffer, startContext);
            o.framesDelivered += got;
            // The furthest end over all outputs; waitForClock() holds this against the clock.
            position100ns = qMax(position100ns, time + dur);
        }
        return true;
    }

    // Converts one decoded frame to the output's announced format (chosen from
    // the stream at the start) and hands it over. A frame whose layout, sample
    // format or rate differs from the converter's gets a converter of its own,
    // after the old one has handed over what it still holds. False when the
    // frame cannot be converted.
    bool deliverFrame(quint32 outputIndex, Output &o, const AVFrame *frame)
    {
        AVChannelLayout inLayout = {};
        // A layout that gives only a count, or nothing, is replaced by FFmpeg's default for that
        // count, or for the announced count when the frame has none.
        if (frame->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC || frame->ch_layout.nb_channels <= 0)
            av_channel_layout_default(&inLayout, frame->ch_layout.nb_channels > 0 ? frame->ch_layout.nb_channels
                                                                                  : o.type.wave.channels);
        else if (av_channel_layout_copy(&inLayout, &frame->ch_layout) < 0)
            return false;
        const bool fits = o.swr && av_channel_layout_compare(&o.swrInLayout, &inLayout) == 0
            && o.swrInFormat == frame->format && o.swrInRate == frame->sample_rate;
        if (o.swr && !fits) {
            // Null input with a count of 0 makes the converter give out its remainder, which has
            // to reach the caller before the new frame's samples.
            const bool flushed = convertAndDeliver(outputIndex, o, nullptr, 0);
            freeConverter(o);
            if (!flushed) {
                av_channel_layout_uninit(&inLayout);
                return false;
            }
        }
        if (!o.swr) {
            const int r = swr_alloc_set_opts2(&o.swr, &o.outLayout, AV_SAMPLE_FMT_S16, int(o.type.wave.samplesPerSec),
                                              &inLayout, AVSampleFormat(frame->format), frame->sample_rate, 0,
                                              nullptr);
            if (r < 0 || swr_init(o.swr) < 0) {
                freeConverter(o);
                av_channel_layout_uninit(&inLayout);
                return false;
            }
            // Ownership of the layout passes to the output here, so this is the one path that must
            // not uninit inLayout.
            o.swrInLayout = inLayout;
            o.swrInFormat = frame->format;
            o.swrInRate = frame->sample_rate;
        } else {
            av_channel_layout_uninit(&inLayout);
        }
        return convertAndDeliver(outputIndex, o, frame->extended_data, frame->nb_samples);
    }

    // Sends a packet (or the end, for nullptr) to its decoder and delivers what
    // comes out. Damaged packets are skipped, as a player would.
    bool decode(quint32 outputIndex, Output &o, const AVPacket *pkt, AVFrame *frame)
    {
        // The loop below empties the decoder after each packet, so it has room for the next one.
        // At the end (nullptr) a failed send still goes on to fetch what is left.
        if (avcodec_send_packet(o.codec, pkt) < 0 && pkt)
            return true;
        for (;;) {
            const int r = avcodec_receive_frame(o.codec, frame);
            // EAGAIN means that the decoder wants another packet, EOF that it is drained; both are
            // the normal way out. Only a failed conversion makes this method return false.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                return true;
            if (r < 0)
                return true;
            const bool ok = deliverFrame(outputIndex, o, frame);
            av_frame_unref(frame);
            if (!ok)
                return false;
        }
    }

    // Waits while delivery is ahead of the clock; returns the command that came
    // in meanwhile, or false for none.
    bool waitForClock(std::chrono::steady_clock::time_point started, Command &c)
    {
        std::unique_lock<std::mutex> lock(m);
        for (;;) {
            // Looked at before the clock, so a stop is noticed even when delivery is behind and
            // would not have to wait.
            if (!commands.empty()) {
                c = commands.front();
                commands.pop_front();
                return true;
            }
            if (userClock) {
                // With a limit of 20000000, packets are read until the position passes 2 s. The
                // packet that crosses the limit is delivered whole, so delivery can run a little
                // ahead.
                if (quint64(position100ns) <= deliverLimit)
                    return false;
                // post(), deliverTime(), setUserProvidedClock() and quit() wake this; the loop
                // then checks everything again.
                cv.wait(lock);
            } else {
                // Without the caller's clock, delivery keeps to real time: position 15000000 is
                // due 1500000 microseconds, or 1.5 s, after the start.
                const auto due = started + std::chrono::microseconds(position100ns / 10);
                if (std::chrono::steady_clock::now() >= due)
                    return false;
                cv.wait_until(lock, due);
            }
        }
    }

    // Delivers from the start until the end of the file, a stop, a close or quit;
    // the commands that end it are answered here.
    void deliver()
    {
        // No input is there after a failed open or after a close.
        if (!fmt) {
            notify(WM_STATUS_ERROR, WM_E_UNEXPECTED, startContext);
            return;
        }
        if (!openDecoders()) {
            notify(WM_STATUS_MISSING_CODEC, WM_E_FAIL, startContext);
            return;
        }
        for (Output &o : outputs) {
            // A decoder drained at the end of the file takes packets again only after a flush. The
            // converter is dropped too, so no remainder of the last run gets into this one.
            if (o.codec)
                avcodec_flush_buffers(o.codec);
            freeConverter(o);
            o.framesDelivered = 0;
        }
        position100ns = 0;
        av_seek_frame(fmt, -1, 0, AVSEEK_FLAG_BACKWARD);
        notify(WM_STATUS_STARTED, WM_OK, startContext);

        AVPacket *pkt = av_packet_alloc();
        AVFrame *frame = av_frame_alloc();
        // Taken after the started notification, so time spent in that callback does not count as
        // playing time.
        const auto started = std::chrono::steady_clock::now();
        bool atEnd = false;
        for (;;) {
            Command c;
            if (!atEnd && waitForClock(started, c)) {
                handleDuringDelivery(c);
                break;
            }
            // After the end or an error nothing more is read; the method just waits for a command,
            // and that command is handled as during delivery.
            if (atEnd) {
                c = nextCommand();
                handleDuringDelivery(c);
                break;
            }
            const int r = av_read_frame(fmt, pkt);
            if (r < 0) {
                if (r != AVERROR_EOF) {
                    notify(WM_STATUS_ERROR, WM_E_FAIL, startContext);
                } else {
                    // Each output is drained even if an earlier one failed, because the call
                    // stands before "&& ok". The decoder goes first, as its last frames still pass
                    // through the converter.
                    bool ok = true;
                    for (quint32 i = 0; i < outputs.size(); ++i) {
                        if (outputs[i].codec)
                            ok = decode(i, outputs[i], nullptr, frame) && ok;
                        // A converter that changes the rate still holds its last samples.
                        if (outputs[i].swr)
                            ok = convertAndDeliver(i, outputs[i], nullptr, 0) && ok;
                    }
                    notify(ok ? WM_STATUS_EOF : WM_STATUS_ERROR, ok ? WM_OK : WM_E_FAIL, startContext);
                }
                atEnd = true;
                continue;
            }
            for (quint32 i = 0; i < outputs.size(); ++i) {
                Output &o = outputs[i];
                // Only a frame that cannot be converted ends delivery here; the error is then the
                // final status, with no end-of-file after it.
                if (o.streamIndex == pkt->stream_index && o.codec && !decode(i, o, pkt, frame)) {
                    notify(WM_STATUS_ERROR, WM_E_FAIL, startContext);
                    atEnd = true;
                }
            }
            av_packet_unref(pkt);
        }
        av_packet_free(&pkt);
        av_frame_free(&frame);
    }

    // Commands that run() has to carry out are put back at the front of the queue, so they stay
    // ahead of those posted later.
    void handleDuringDelivery(Command c)
    {
        // A stop or close ends delivery and is answered as usual; quit must
        // still reach the command loop.
        if (c == Command::Quit) {
            std::lock_guard<std::mutex> lock(m);
            commands.push_front(Command::Quit);
            return;
        }
        if (c == Command::Start) {
            // A start during delivery begins again from the top of the file: run() takes it next
            // and calls deliver() anew, with no stopped status in between.
            std::lock_guard<std::mutex> lock(m);
            commands.push_front(Command::Start);
            return;
        }
        // For a close the caller gets two answers: stopped from here, then closed from run() once
        // the file is released.
        notify(WM_STATUS_STOPPED, WM_OK, openContext);
        if (c == Command::Close) {
            std::lock_guard<std::mutex> lock(m);
            commands.push_front(Command::Close);
        }
    }

    // Guards the queue, the clock settings, opened, the duration, and the list of outputs with
    // their types.
    std::mutex m;
    std::condition_variable cv;
    std::thread thread;
    std::deque<Command> commands;
    WmReaderCallback *callback = nullptr;
    void *openContext = nullptr;
    void *startContext = nullptr;
    QByteArray path;
    bool opened = false;
    bool userClock = false;
    // At 0 the caller's clock lets packets through only until the first samples move the position
    // past 0.
    quint64 deliverLimit = 0;
    qint64 duration100ns = -1;
    std::vector<Output> outputs;
    // The reader's thread only.
    AVFormatContext *fmt = nullptr;
    // Kept between conversions to save allocations.
    std::vector<quint8> pcm;
    qint64 position100ns = 0;
};

WmReader::WmReader() : d(new WmReaderImpl) {}

// Waits for the reader's thread to finish, through quit().
WmReader::~WmReader() { delete d; }

WmResult WmReader::create(WmReader **reader)
{
    if (!reader)
        return WM_E_INVALIDARG;
    // Damaged input is reported through the notifications; FFmpeg's own console
    // messages would only repeat it.
    static std::once_flag quiet;
    // The log level holds for the whole process, so it is set once and not per reader.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_FATAL); });
    *reader = new WmReader;
    return WM_OK;
}

// No counting: one call destroys the reader that create() made.
void WmReader::release() { delete this; }

WmResult WmReader::open(const QString &fileName, WmReaderCallback *callback, void *context)
{
    return d->open(fileName, callback, context);
}

WmResult WmReader::getDuration(qint64 &duration) { return d->getDuration(duration); }
WmResult WmReader::getOutputCount(quint32 &count) { return d->getOutputCount(count); }
WmResult WmReader::getOutputMediaType(quint32 output, WmMediaType &type) { return d->getOutputMediaType(output, type); }
WmResult WmReader::setUserProvidedClock(bool on) { return d->setUserProvidedClock(on); }
WmResult WmReader::deliverTime(quint64 time) { return d->deliverTime(time); }
// The first three arguments are ignored; delivery begins at the start of the file at normal speed.
WmResult WmReader::start(qint64, qint64, float, void *context) { return d->post(Command::Start, context); }
WmResult WmReader::stop() { return d->post(Command::Stop); }
WmResult WmReader::close() { return d->post(Command::Close); }

} // namespace wmf
