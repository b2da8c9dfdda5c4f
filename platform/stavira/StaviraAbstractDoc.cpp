/*
 * Gives documents their error path to the library and tells listeners when a document dies. A key
 * has at most one listener, because adding removes the old one first.
 */
#include "StaviraAbstractDoc.h"

#include "Stavira.h"

void StaviraAbstractDoc::reportError(const QString &text) const
{
    if (m_library)
        m_library->setLastError(text);
}

// The derived document's members are already destroyed when the listeners run.
StaviraAbstractDoc::~StaviraAbstractDoc()
{
    // A listener may remove itself (or others) while it runs.
    const auto listeners = std::move(m_closeListeners);
    m_closeListeners.clear();
    for (const auto &l : listeners)
        l.second();
}

void StaviraAbstractDoc::addCloseListener(const void *key, std::function<void()> listener)
{
    removeCloseListener(key);
    m_closeListeners.emplace_back(key, std::move(listener));
}

void StaviraAbstractDoc::removeCloseListener(const void *key)
{
    for (auto it = m_closeListeners.begin(); it != m_closeListeners.end();)
        it = it->first == key ? m_closeListeners.erase(it) : std::next(it);
}
