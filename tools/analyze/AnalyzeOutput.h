#pragma once
// What several of the analysis tool's outputs share: a rhythm value as text
// and a binary dump written through the program's archive.
#include <QString>

#include <functional>

class CFraction;
struct SerArchive;

// "n/d", as every listing and JSON value of the tool writes a fraction.
QString fractionText(const CFraction &f);

// Writes one archive file: store() puts the object into the storing archive.
// False with "marisco-analyze: cannot write FILE" when the file cannot be
// opened or written.
bool writeArchiveFile(const QString &fileName, const std::function<void(SerArchive &)> &store, QString *error);
