/*
 * Puts its own Qt message handler in place for an object's lifetime and keeps each message with
 * its type in a list shared by the whole process.
 */
#pragma once
// Collects what Qt's message output receives while the object lives (one at a time).
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

namespace testing::marisco {

class MessageCatcher
{
public:
    // Messages of an earlier catcher are dropped here. The former handler gets nothing until the
    // destructor puts it back.
    MessageCatcher() : m_previous(qInstallMessageHandler(handler)) { caught().clear(); }
    ~MessageCatcher() { qInstallMessageHandler(m_previous); }
    MessageCatcher(const MessageCatcher &) = delete;
    MessageCatcher &operator=(const MessageCatcher &) = delete;

    // Every message's text.
    QStringList messages() const
    {
        QStringList out;
        for (const auto &m : caught())
            out << m.second;
        return out;
    }
    // Warnings and worse.
    QStringList warnings() const
    {
        QStringList out;
        for (const auto &m : caught())
            if (m.first != QtDebugMsg && m.first != QtInfoMsg)
                out << m.second;
        return out;
    }

private:
    // Static because Qt takes a plain function pointer as handler, which carries no object; this
    // is why two catchers cannot live side by side.
    static QVector<QPair<QtMsgType, QString>> &caught()
    {
        static QVector<QPair<QtMsgType, QString>> list;
        return list;
    }
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &text) { caught().append({type, text}); }
    QtMessageHandler m_previous;
};

} // namespace testing::marisco
