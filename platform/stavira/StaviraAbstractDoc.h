#pragma once
// The base of the library's documents: a name and the library that holds it.
#include <QString>

#include <functional>
#include <utility>
#include <vector>

class Stavira;

class StaviraAbstractDoc
{
public:
    StaviraAbstractDoc(const QString &name, Stavira *library) : m_name(name), m_library(library) {}
    // Tells every close listener that the document goes.
    virtual ~StaviraAbstractDoc();
    StaviraAbstractDoc(const StaviraAbstractDoc &) = delete;
    StaviraAbstractDoc &operator=(const StaviraAbstractDoc &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Stavira *library() const { return m_library; }

    // Views showing the document listen for its end (closeDoc, or the end of the
    // library), so that none keeps a dangling pointer. The listener must not
    // touch the document any more. key identifies the listener for removal.
    void addCloseListener(const void *key, std::function<void()> listener);
    void removeCloseListener(const void *key);

protected:
    // Hands a failure text to the library's lastError.
    void reportError(const QString &text) const;

private:
    QString m_name;
    Stavira *m_library;
    std::vector<std::pair<const void *, std::function<void()>>> m_closeListeners;
};
