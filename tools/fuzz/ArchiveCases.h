#pragma once
// The archive's counted reads and variants as fuzz cases: each case is one
// archive routine on a value with some content, so the same routine writes a
// seed and reads an input. The variants hold the voice table's
// "VoiceValuesUserData" and the recognition view's "RecogViewGuiData", read by
// their stream operators through the archive.
#include <vector>

struct SerArchive;

namespace fuzz {

struct ArchiveCase
{
    const char *name;
    void (*ser)(SerArchive &ar);
};

// Registers the user types (once) and returns the cases; an input's
// first byte chooses one (modulo the count), the rest is its archive.
const std::vector<ArchiveCase> &archiveCases();

} // namespace fuzz
