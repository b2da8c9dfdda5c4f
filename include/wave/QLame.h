#pragma once
// The LAME library, loaded at run time: found in the search folders only (no
// fallback to the system loader), loaded while at least one instance is open,
// and reached through a table of resolved entries. Used by one thread at a time
// (the loading of a recording); the process-wide state has no lock.
#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <lame/lame.h>

namespace VltHelper {

class QLame
{
    Q_DECLARE_TR_FUNCTIONS(VltHelper::QLame)
public:
    // The library entries, resolved by name. One that the library lacks is a
    // function that does nothing and returns 0.
    struct Functions
    {
        decltype(&::lame_init) lame_init;
        decltype(&::lame_close) lame_close;
        decltype(&::lame_set_in_samplerate) lame_set_in_samplerate;
        decltype(&::lame_set_brate) lame_set_brate;
        decltype(&::lame_set_num_channels) lame_set_num_channels;
        decltype(&::lame_set_mode) lame_set_mode;
        decltype(&::lame_set_decode_only) lame_set_decode_only;
        decltype(&::lame_set_VBR) lame_set_VBR;
        decltype(&::lame_set_VBR_quality) lame_set_VBR_quality;
        decltype(&::lame_get_VBR_quality) lame_get_VBR_quality;
        decltype(&::lame_set_VBR_mean_bitrate_kbps) lame_set_VBR_mean_bitrate_kbps;
        decltype(&::lame_get_VBR_mean_bitrate_kbps) lame_get_VBR_mean_bitrate_kbps;
        decltype(&::lame_init_params) lame_init_params;
        decltype(&::lame_encode_flush) lame_encode_flush;
        decltype(&::lame_encode_buffer) lame_encode_buffer;
        decltype(&::lame_encode_buffer_interleaved) lame_encode_buffer_interleaved;
        decltype(&::lame_mp3_tags_fid) lame_mp3_tags_fid;
        decltype(&::lame_get_lametag_frame) lame_get_lametag_frame;
        decltype(&::hip_decode_init) hip_decode_init;
        decltype(&::hip_decode_exit) hip_decode_exit;
        decltype(&::hip_decode1) hip_decode1;
        decltype(&::hip_decode1_headers) hip_decode1_headers;
    };

    QLame() = default;
    ~QLame() { close(); }
    QLame(const QLame &) = delete;
    QLame &operator=(const QLame &) = delete;

    // Gives this instance a LAME handle, loading the library when no instance
    // holds one. On failure errorString() says why.
    bool open();
    // Ends the handle; the last close unloads the library.
    void close();
    QString errorString() const { return m_error; }
    lame_global_flags *handle() const { return m_handle; }
    // The resolved entries; valid while this instance is open.
    static const Functions &fn();

    // The folders searched for the library, in order. The sound manager sets
    // them when it starts: the program's folder, then developmentFolder().
    static void setSearchFolders(const QStringList &folders);
    static QStringList searchFolders();
    // The fixed second search folder: where Debian installs the library.
    static QString developmentFolder();
    // The library's file name on this platform.
    static QString libraryFileName();

    static bool libraryLoaded();
    static int instanceCount();

private:
    lame_global_flags *m_handle = nullptr;
    QString m_error;
};

} // namespace VltHelper
