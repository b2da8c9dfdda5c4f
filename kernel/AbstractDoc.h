#pragma once
// The base of every open file: its name, whether it has a real one, whether it
// came from an example recording, whether it has unsaved changes, and the GUI
// state of its view. Two kinds exist: 0 the recognition document of one
// recording (RecogDoc), 1 a kind without function (SoundDoc). The kind of a
// file follows from its suffix through fileTypes.
//
// GUI thread only.
#include "kernel/DocFileTypes.h"

#include <QObject>
#include <QString>
#include <QVariant>

class AbstractDoc : public QObject
{
    Q_OBJECT
public:
    AbstractDoc();
    ~AbstractDoc() override;

    virtual int kind() const = 0;
    // Fills the new document from the file. False with the message, or with
    // "CANCEL" when the user cancelled.
    virtual bool load(const QString &fileName, QString &err) = 0;
    virtual bool save(const QString &fileName, QString &err) = 0;
    // After a successful save under a name: the document is unmodified from
    // here (a kind with an undo history also takes its current step as saved).
    virtual void markSaved() { setModified(false); }

    QString fileName() const { return m_fileName; }
    // Emits si_nameChanged when the name differs.
    void setFileName(const QString &name);
    bool isNamed() const { return m_named; }
    void setNamed(bool named);
    bool isExample() const { return m_example; }
    void setExample(bool example);
    bool isModified() const { return m_modified; }
    void setModified(bool modified);
    QVariant userData() const { return m_userData; }
    void setUserData(const QVariant &data) { m_userData = data; }

    // A named document: the display name of its file; an unnamed one: its file
    // name (normally "Unbenannt").
    QString displayName() const;
    // The name a file is shown by: an example's title for an example path,
    // else its file-name part.
    static QString fileDisplayName(const QString &path);

    // Kind 0 a new RecogDoc, kind 1 a new SoundDoc, any other none. The caller
    // owns the result.
    static AbstractDoc *createDoc(int kind);
    static DocFileTypes fileTypes(int kind, bool audioOnly);
    // The first kind (0, then 1) whose open (or, with inSaveList, save)
    // suffixes hold the suffix, case-insensitively; false when none does.
    static bool kindOfSuffix(const QString &suffix, bool inSaveList, int &kind);

signals:
    void si_nameChanged();
    void si_exampleChanged(bool bExample);
    void si_modifiedChanged(bool bModified);
    void si_changed(int nFlags);

private:
    QString m_fileName;
    bool m_named = false;
    bool m_example = false;
    bool m_modified = false;
    QVariant m_userData;
};
