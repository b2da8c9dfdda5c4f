/*
 * Keeps names, texts and protocols in parallel lists: one index means the same task in each.
 */
#include "CBackgrWorkGroup.h"

#include "CBackgrWorkProt.h"

CBackgrWorkGroup::~CBackgrWorkGroup()
{
    qDeleteAll(m_protocols);
}

void CBackgrWorkGroup::appendTask(const QString &name, const QString &text, CBackgrWorkProt *prot)
{
    m_names.append(name);
    m_texts.append(text);
    m_protocols.append(prot);
}
