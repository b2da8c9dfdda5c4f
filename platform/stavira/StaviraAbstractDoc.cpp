#include "StaviraAbstractDoc.h"

#include "Stavira.h"

void StaviraAbstractDoc::reportError(const QString &text) const
{
    if (m_library)
        m_library->setLastError(text);
}
