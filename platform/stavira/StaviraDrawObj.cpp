/*
 * Replaces the properties of a draw object as one whole set.
 */
#include "StaviraDrawObj.h"

void StaviraDrawObj::setProps(const DrawObjProps &props, const QString &undoText)
{
    Q_UNUSED(undoText);
    m_props = props;
}
