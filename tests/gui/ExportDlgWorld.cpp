#include "ExportDlgWorld.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

namespace testing::marisco {

namespace {

std::unique_ptr<ExportDlgWorld> &theWorld()
{
    static std::unique_ptr<ExportDlgWorld> world;
    return world;
}

// The document and the kernel go while the application still exists.
class WorldRelease : public ::testing::Environment
{
public:
    void TearDown() override { theWorld().reset(); }
};

const auto *const worldRelease = ::testing::AddGlobalTestEnvironment(new WorldRelease);

} // namespace

ExportDlgWorld &ExportDlgWorld::get()
{
    if (!theWorld())
        theWorld() = std::make_unique<ExportDlgWorld>();
    return *theWorld();
}

ExportDlgWorld::ExportDlgWorld() : m_kernel(std::make_unique<TestKernel>())
{
    const QString wav = melodyRecording(makeTempDir("exportdlg-world"));
    if (wav.isEmpty()) {
        m_error = "sox could not make the melody";
        return;
    }
    m_doc = newProject(wav, &m_error);
}

ExportDlgWorld::~ExportDlgWorld()
{
    // The document before the kernel that made its score library.
    m_doc.reset();
}

RecogDoc *ExportDlgWorld::doc()
{
    return get().m_doc.get();
}

QString ExportDlgWorld::error()
{
    return get().m_error;
}

} // namespace testing::marisco
