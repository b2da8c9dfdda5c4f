/*
 * Translates between instrument group numbers, their names and colours, and the bit masks that
 * tone areas carry, all without stored state. Name lookup runs the number-to-name function over
 * the groups, so both directions stay in step.
 */
#include "wave/RecogInstr.h"

#include <QCoreApplication>

QString instrName(int group)
{
    switch (group) {
    case 0:
        return QCoreApplication::translate("RecogInstr", "PIANO");
    case 1:
        return QCoreApplication::translate("RecogInstr", "WIND");
    default:
        return QString();
    }
}

QString instrGroupName(int group)
{
    if (group == 0 || group == 1)
        return instrName(group);
    if (group >= 2 && group < INSTR_GROUP_COUNT)
        return QStringLiteral("INSTRGROUP_NEUTRAL%1").arg(group - 1);
    return QString();
}

// The names of groups 0 and 1 are translated, so a match depends on the current language.
int instrGroupFromName(const QString &name)
{
    for (int g = 0; g < INSTR_GROUP_COUNT; ++g)
        if (instrGroupName(g) == name)
            return g;
    return INSTR_GROUP_DEFAULT;
}

QColor instrColor(int group)
{
    switch (group) {
    case 0:
        return QColor(0, 128, 255);
    case 1:
        return QColor(255, 0, 0);
    default:
        return QColor(0, 0, 0);
    }
}

int instrMaskOfList(const std::vector<int> &groups)
{
    int mask = 0;
    // The & 31 keeps the shift defined for any number: group 33 sets bit 1.
    for (int g : groups)
        mask |= int(1u << (g & 31));
    return mask;
}

int instrCountInMask(int mask)
{
    return ((mask & 1) ? 1 : 0) + ((mask & 2) ? 1 : 0);
}

int firstInstrInMask(int mask)
{
    if (mask & 2)
        return 1;
    if (mask & 1)
        return 0;
    return -1;
}
