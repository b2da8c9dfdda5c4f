#pragma once
// The base of the library's documents: a name and the library that holds it.
#include <QString>

class Stavira;

class StaviraAbstractDoc
{
public:
    StaviraAbstractDoc(const QString &name, Stavira *library) : m_name(name), m_library(library) {}
    virtual ~StaviraAbstractDoc() = default;
    StaviraAbstractDoc(const StaviraAbstractDoc &) = delete;
    StaviraAbstractDoc &operator=(const StaviraAbstractDoc &) = delete;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    Stavira *library() const { return m_library; }

protected:
    // Hands a failure text to the library's lastError.
    void reportError(const QString &text) const;

private:
    QString m_name;
    Stavira *m_library;
};
