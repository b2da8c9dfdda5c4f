/*
 * Builds a fixed table that pairs a name with a routine running one archive function on a value
 * made inside that routine. A storing archive takes the prefilled content from it, while a loading
 * archive fills a local that is dropped when the routine returns, so the cases share no values.
 * The first call registers the user types and builds the table; later calls hand out the same one.
 */
#include "ArchiveCases.h"

#include <QMargins>
#include <QMetaType>
#include <QVariant>
#include <QVector>

#include "SerArchive.h"
#include "gui/views/RecogViewGuiData.h"
#include "kernel/recogDoc/VoiceValuesUserData.h"

namespace fuzz {

namespace {

// Qt finds a user type's stream operators through its registry, so this has to run before the
// cases variantView and variantVoice stream their values.
void registerTypes()
{
    RecogViewGuiData::registerMetaType();
    VoiceValuesUserData::registerMetaType();
}

// A view state with every part filled, vectors of the lengths the view uses.
RecogViewGuiData viewState()
{
    RecogViewGuiData d;
    d.valid = true;
    d.zooms = {1.0, 2.0, 0.5, 1.0};
    d.intensities = {100.0, 0.7, 0.5};
    d.viewSettings.workRaster.denominator = 16;
    d.selection.setBeatMarks({1, 4});
    // The length 4 is needed because the data starts with a zero byte; without it QByteArray would
    // stop there and hold nothing.
    d.splitterState = QByteArray("\x00\xff\x00\x01", 4);
    d.scrollPos = {0.0, 60.0, 0.0, 10.0};
    return d;
}

} // namespace

const std::vector<ArchiveCase> &archiveCases()
{
    static const std::vector<ArchiveCase> cases = [] {
        registerTypes();
        // A case's position is its selector: archiveSeeds writes the index as the first byte, so
        // "versions" gets 15. Inserting or moving an entry makes stored seeds choose another
        // routine. The lambdas capture nothing, since only then do they convert to the plain
        // function pointer ser.
        return std::vector<ArchiveCase>{
            {"vectorDouble", [](SerArchive &a) { std::vector<double> v{1.5, -2.0}; serVectorDouble(a, v); }},
            {"vectorFloat", [](SerArchive &a) { std::vector<float> v{0.25f}; serVectorFloat(a, v); }},
            {"vectorInt", [](SerArchive &a) { std::vector<int> v{1, 2, 3}; serVectorInt(a, v); }},
            {"qvectorDouble", [](SerArchive &a) { QVector<double> v{4.0}; serQVectorDouble(a, v); }},
            {"qvectorInt", [](SerArchive &a) { QVector<int> v{-1, 7}; serQVectorInt(a, v); }},
            {"qvectorBool", [](SerArchive &a) { QVector<bool> v{true, false}; serQVectorBool(a, v); }},
            {"vector2Double", [](SerArchive &a) { std::vector<std::vector<double>> v{{1.0}, {}}; serVectorVectorDouble(a, v); }},
            {"vector2Float", [](SerArchive &a) { std::vector<std::vector<float>> v{{1.0f, 2.0f}}; serVectorVectorFloat(a, v); }},
            {"vector2Int", [](SerArchive &a) { std::vector<std::vector<int>> v{{}, {5}}; serVectorVectorInt(a, v); }},
            {"vector3Double", [](SerArchive &a) { std::vector<std::vector<std::vector<double>>> v{{{1.0}}}; serVector3Double(a, v); }},
            {"vector3Float", [](SerArchive &a) { std::vector<std::vector<std::vector<float>>> v{{{}, {2.0f}}}; serVector3Float(a, v); }},
            {"vector4Double", [](SerArchive &a) { std::vector<std::vector<std::vector<std::vector<double>>>> v{{{{3.0}}}}; serVector4Double(a, v); }},
            {"string", [](SerArchive &a) { QString v("Klavier"); serString(a, v); }},
            {"byteArray", [](SerArchive &a) { QByteArray v("abc"); serByteArray(a, v); }},
            {"margins", [](SerArchive &a) { QMargins v(1, 2, 3, 4); serMargins(a, v); }},
            {"versions", [](SerArchive &a) {
                 quint8 v8 = 3;
                 serVersion8(a, v8);
                 qint32 v32 = 2;
                 serVersion32(a, v32);
             }},
            {"countedShorts", [](SerArchive &a) {
                 qint32 n = 3;
                 // Elements are handled only if serCount returns true; with n at 3 the loop passes
                 // 0, 1 and 2.
                 if (serCount(a, n, 2))
                     for (qint32 i = 0; i < n; ++i) {
                         qint16 x = qint16(i);
                         serSHORT(a, x);
                     }
             }},
            {"variantNone", [](SerArchive &a) { QVariant v; serVariant(a, v); }},
            {"variantView", [](SerArchive &a) {
                 QVariant v = QVariant::fromValue(viewState());
                 serVariant(a, v);
             }},
            {"variantVoice", [](SerArchive &a) {
                 QVariant v = QVariant::fromValue(VoiceValuesUserData{true});
                 serVariant(a, v);
             }},
        };
    }();
    return cases;
}

} // namespace fuzz
