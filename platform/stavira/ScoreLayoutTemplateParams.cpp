/*
 * Compares two sets of template parameters field by field. StaviraDoc's own comparison relies on
 * it, so a field added to the struct must be added here too, or documents differing only in that
 * field count as equal.
 */
#include "ScoreLayoutTemplateParams.h"

bool ScoreLayoutTemplateParams::operator==(const ScoreLayoutTemplateParams &o) const
{
    return systemCount == o.systemCount && firstSystemSigns == o.firstSystemSigns && staffKeys == o.staffKeys
           && meter == o.meter && voicesPerStaff == o.voicesPerStaff && pageSize == o.pageSize
           && landscape == o.landscape && margins == o.margins && justifyLastSystem == o.justifyLastSystem
           && firstPageNumber == o.firstPageNumber && systemDistTop == o.systemDistTop
           && systemDistBetween == o.systemDistBetween && firstSystemIndent == o.firstSystemIndent
           && hideStaffNames == o.hideStaffNames && hideStaffAbbrevs == o.hideStaffAbbrevs
           && barNumberOffset == o.barNumberOffset;
}
