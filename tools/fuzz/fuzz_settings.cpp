// The recognition settings: the document's parameters and a voice's settings in
// their archive form, and a voice template's JSON (the members "recog" and
// "quant"), all from the same bytes.
#include <QJsonDocument>
#include <QJsonObject>

#include "FuzzSupport.h"
#include "SerArchive.h"
#include "wave/CQuantSettings.h"
#include "wave/RecogParams.h"
#include "wave/VoiceRecogSettings.h"

// Qt 5.15's JSON parser loses a few bytes on an object that repeats a key whose
// value is an object ({"a": {}, "a": {}}); the document it returns is right.
// Not ours to mend: leaks through it are not reported. Its frames are found only
// when allocations are unwound the slow way (Qt has no frame pointers).
extern "C" const char *__asan_default_options() { return "fast_unwind_on_malloc=0"; }
extern "C" const char *__lsan_default_suppressions() { return "leak:QJsonDocument::fromJson\n"; }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    RecogParams params;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { params.serialize(ar); });
    VoiceRecogSettings voice;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { voice.serialize(ar); });
    CQuantSettings quant;
    fuzz::loadArchive(data, size, [&](SerArchive &ar) { quant.serialize(ar); });

    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size)));
    const QJsonObject values = doc.object();
    voice.readJson(values.value("recog"));
    quant.readJson(values.value("quant"));
    voice.readJson(values);
    voice.writeJson(true);
    quant.writeJson();
    return 0;
}
