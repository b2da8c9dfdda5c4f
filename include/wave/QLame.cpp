/*
 * Loads the LAME library for the first open instance and unloads it after the last one closes. The
 * library object, the entry table and the instance count are shared by the whole process, while
 * each instance owns its handle and error text. Search folders must be set before the first open,
 * which finds the file, fills the table and then creates the handle through it.
 */
#include "wave/QLame.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QLibrary>

namespace VltHelper {

namespace {

QStringList g_searchFolders;
QLibrary *g_library = nullptr;
int g_instanceCount = 0;
QLame::Functions g_fn;

// Stands in for an entry the library lacks: does nothing, returns 0.
template <typename R, typename... Args>
R missingEntry(Args...)
{
    return R();
}

template <typename R, typename... Args>
void resolve(QLibrary &lib, const char *name, R (*&entry)(Args...))
{
    entry = reinterpret_cast<R (*)(Args...)>(lib.resolve(name));
    if (!entry) {
        qDebug("lame: %s not found", name);
        entry = &missingEntry<R, Args...>;
    }
}

void resolveAll(QLibrary &lib)
{
// One token gives both the symbol's name and the table member, so the two cannot drift apart.
#define MARISCO_LAME_ENTRY(name) resolve(lib, #name, g_fn.name)
    MARISCO_LAME_ENTRY(lame_init);
    MARISCO_LAME_ENTRY(lame_close);
    MARISCO_LAME_ENTRY(lame_set_in_samplerate);
    MARISCO_LAME_ENTRY(lame_set_brate);
    MARISCO_LAME_ENTRY(lame_set_num_channels);
    MARISCO_LAME_ENTRY(lame_set_mode);
    MARISCO_LAME_ENTRY(lame_set_decode_only);
    MARISCO_LAME_ENTRY(lame_set_VBR);
    MARISCO_LAME_ENTRY(lame_set_VBR_quality);
    MARISCO_LAME_ENTRY(lame_get_VBR_quality);
    MARISCO_LAME_ENTRY(lame_set_VBR_mean_bitrate_kbps);
    MARISCO_LAME_ENTRY(lame_get_VBR_mean_bitrate_kbps);
    MARISCO_LAME_ENTRY(lame_init_params);
    MARISCO_LAME_ENTRY(lame_encode_flush);
    MARISCO_LAME_ENTRY(lame_encode_buffer);
    MARISCO_LAME_ENTRY(lame_encode_buffer_interleaved);
    MARISCO_LAME_ENTRY(lame_mp3_tags_fid);
    MARISCO_LAME_ENTRY(lame_get_lametag_frame);
    MARISCO_LAME_ENTRY(hip_decode_init);
    MARISCO_LAME_ENTRY(hip_decode_exit);
    MARISCO_LAME_ENTRY(hip_decode1);
    MARISCO_LAME_ENTRY(hip_decode1_headers);
#undef MARISCO_LAME_ENTRY
}

void unloadLibrary()
{
    // Deleting a QLibrary does not unload it, so unload() has to come first.
    if (g_library) {
        g_library->unload();
        delete g_library;
        g_library = nullptr;
    }
}

} // namespace

bool QLame::open()
{
    if (m_handle)
        return true;
    if (g_instanceCount == 0) {
        if (g_searchFolders.isEmpty()) {
            m_error = tr("Fehler: Keine Suchpfade für LAME-Bibliothek definiert.");
            return false;
        }
        QString path;
        // The first folder that has the file wins; if that file fails to load, later folders are
        // not tried.
        for (const QString &folder : qAsConst(g_searchFolders)) {
            const QString candidate = QDir(folder).filePath(libraryFileName());
            if (QFileInfo(candidate).isFile()) {
                path = candidate;
                break;
            }
        }
        if (path.isEmpty()) {
            m_error = tr("Fehler: LAME-Bibliothek nicht gefunden.");
            return false;
        }
        unloadLibrary();
        g_library = new QLibrary(path);
        if (!g_library->load()) {
            delete g_library;
            g_library = nullptr;
            m_error = tr("Fehler beim Laden der LAME-Bibliothek.");
            return false;
        }
        resolveAll(*g_library);
    }
    m_handle = g_fn.lame_init();
    if (!m_handle) {
        // The count rises only after success, so 0 here means that no other instance needs the
        // library.
        if (g_instanceCount == 0)
            unloadLibrary();
        m_error = tr("Fehler beim Initialisieren der LAME-Bibliothek.");
        return false;
    }
    ++g_instanceCount;
    return true;
}

void QLame::close()
{
    if (!m_handle)
        return;
    // The handle must be closed while the library's code is still loaded, so this precedes the
    // count and the unloading.
    g_fn.lame_close(m_handle);
    m_handle = nullptr;
    if (--g_instanceCount == 0)
        unloadLibrary();
}

const QLame::Functions &QLame::fn() { return g_fn; }

void QLame::setSearchFolders(const QStringList &folders) { g_searchFolders = folders; }

QStringList QLame::searchFolders() { return g_searchFolders; }

QString QLame::developmentFolder() { return QStringLiteral(MARISCO_LIB_ARCH_DIR); }

QString QLame::libraryFileName() { return QStringLiteral("libmp3lame.so.0"); }

bool QLame::libraryLoaded() { return g_library != nullptr; }

int QLame::instanceCount() { return g_instanceCount; }

} // namespace VltHelper
