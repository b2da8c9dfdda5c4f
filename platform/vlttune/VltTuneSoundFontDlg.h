#pragma once
// The sound-font dialog: shows which sound font the module uses, lets the user
// choose another file and play a test note with it. OK stores the choice in the
// module's settings; Cancel goes back to the configured font.
#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace VltTune {

class SoundFontDlg : public QDialog
{
    Q_OBJECT
public:
    // text and title: the caller's texts, or empty for the module's own.
    SoundFontDlg(QWidget *parent, const QString &text, const QString &title);
    ~SoundFontDlg() override;

    // The file the dialog shows now.
    QString soundFont() const;
    void setSoundFont(const QString &path);

    // Entry point 67: mode SOUND_FONT_DLG_OFFER shows nothing when a usable sound
    // font is found. 1 when the user accepted the dialog.
    static int run(QWidget *parent, int mode, const QString &text, const QString &title);

public slots:
    void accept() override;
    void reject() override;

private slots:
    void on_buSoundFont_clicked();
    void on_buTestNote_clicked();

private:
    void updateStatus();

    QLineEdit *edSoundFont;
    QLabel *lbStatus;
    QPushButton *buSoundFont;
    QPushButton *buTestNote;
};

} // namespace VltTune
