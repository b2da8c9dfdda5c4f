#pragma once
// The instrument groups of note recognition. A voice belongs to one of seven
// groups: 0 and 1 are the two area groups that the tone areas tell apart (an
// area carries a mask with bit g for area group g), 2 to 6 are neutral groups
// that accept areas of both.
#include <QColor>
#include <QString>

#include <vector>

constexpr int INSTR_GROUP_COUNT = 7;
constexpr int INSTR_AREA_GROUP_COUNT = 2;
constexpr int INSTR_GROUP_DEFAULT = 2;

// The translated name of area group 0 ("PIANO") or 1 ("WIND"), context
// "RecogInstr"; the empty text for any other number.
QString instrName(int group);
// instrName for 0 and 1, "INSTRGROUP_NEUTRAL1".."INSTRGROUP_NEUTRAL5" for 2..6,
// the empty text otherwise.
QString instrGroupName(int group);
// The first group 0..6 whose instrGroupName equals name exactly; 2 when none.
int instrGroupFromName(const QString &name);
// Area group 0 blue, 1 red, anything else black.
QColor instrColor(int group);
// OR of 1 << (g & 31) over the groups.
int instrMaskOfList(const std::vector<int> &groups);
// Set bits among the two area-group bits: 0, 1 or 2.
int instrCountInMask(int mask);
// Area group 1 if its bit is set, else 0 if its bit is set, else -1.
int firstInstrInMask(int mask);
