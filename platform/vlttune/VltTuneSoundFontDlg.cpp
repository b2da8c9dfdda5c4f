/*
 * Lets the user pick a sound font, try it and store it in the engine's settings. The path in the
 * read-only line edit is the dialog's only record of the choice; the status text and the test
 * button follow from it. A test note loads the shown font into the shared engine before anything
 * is accepted, so accept() has to store the choice and reject() has to have the engine drop a font
 * that is not the configured one.
 */
#include "VltTuneSoundFontDlg.h"

#include "VltTuneAbi.h"
#include "VltTuneEngine.h"
#include "VltTuneSoundFonts.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace VltTune {

namespace {

// Milliseconds from the start of a test note to its stop.
constexpr int TEST_NOTE_MS = 800;

} // namespace

SoundFontDlg::SoundFontDlg(QWidget *parent, const QString &text, const QString &title)
    : QDialog(parent)
{
    setObjectName("VltTuneSoundFontDlg");
    setWindowTitle(title.isEmpty() ? tr("Klangbibliothek") : title);
    setWindowIcon(Engine::instance().icon(0));
    auto *layout = new QVBoxLayout(this);
    auto *lbText = new QLabel(text.isEmpty()
                                  ? tr("Die Klangbibliothek (SoundFont) liefert die Instrumentenklänge, mit "
                                       "denen die erkannten Noten vorgespielt werden.")
                                  : text,
                              this);
    lbText->setObjectName("lbText");
    lbText->setWordWrap(true);
    layout->addWidget(lbText);

    auto *row = new QHBoxLayout;
    edSoundFont = new QLineEdit(this);
    edSoundFont->setObjectName("edSoundFont");
    edSoundFont->setReadOnly(true);
    buSoundFont = new QPushButton(tr("Auswählen..."), this);
    buSoundFont->setObjectName("buSoundFont");
    row->addWidget(edSoundFont, 1);
    row->addWidget(buSoundFont);
    layout->addLayout(row);

    lbStatus = new QLabel(this);
    lbStatus->setObjectName("lbStatus");
    lbStatus->setWordWrap(true);
    layout->addWidget(lbStatus);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buTestNote = buttons->addButton(tr("Testton spielen"), QDialogButtonBox::ActionRole);
    buTestNote->setObjectName("buTestNote");
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &SoundFontDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &SoundFontDlg::reject);
    connect(buSoundFont, &QPushButton::clicked, this, &SoundFontDlg::on_buSoundFont_clicked);
    connect(buTestNote, &QPushButton::clicked, this, &SoundFontDlg::on_buTestNote_clicked);

    // Comes last because it updates lbStatus and buTestNote, which must exist by then.
    setSoundFont(Engine::instance().soundFontFile());
}

SoundFontDlg::~SoundFontDlg()
{
    // The stop timer belongs to this dialog and dies with it, so a note still sounding when the
    // dialog closes must be ended here.
    Engine::instance().stopTestNote();
}

QString SoundFontDlg::soundFont() const
{
    return edSoundFont->text();
}

void SoundFontDlg::setSoundFont(const QString &path)
{
    edSoundFont->setText(path);
    updateStatus();
}

// Tells three cases apart: no path, a path that is not a readable non-empty file, and a usable
// one. Usable does not mean that it loads; a font the engine refuses shows its error only on a
// test note or OK.
void SoundFontDlg::updateStatus()
{
    const QString path = soundFont();
    if (path.isEmpty())
        lbStatus->setText(tr("Keine Klangbibliothek gefunden. Bitte wählen Sie eine SoundFont-Datei (*.sf2, *.sf3)."));
    else if (!SoundFonts::isUsable(path))
        lbStatus->setText(tr("Die Datei %1 lässt sich nicht lesen.").arg(QFileInfo(path).fileName()));
    else
        lbStatus->setText(tr("Klangbibliothek: %1").arg(QFileInfo(path).fileName()));
    buTestNote->setEnabled(SoundFonts::isUsable(path));
}

void SoundFontDlg::on_buSoundFont_clicked()
{
    const QString start = soundFont().isEmpty() ? QString() : QFileInfo(soundFont()).absolutePath();
    const QString path = QFileDialog::getOpenFileName(this, tr("Klangbibliothek wählen"), start,
                                                      tr("SoundFont-Dateien (*.sf2 *.sf3)"));
    // The file dialog returns an empty path on Cancel; the font shown so far then stays.
    if (!path.isEmpty())
        setSoundFont(path);
}

void SoundFontDlg::on_buTestNote_clicked()
{
    Engine &engine = Engine::instance();
    QString error;
    // Loads only when the engine holds another font, and starts the note only if the right font is
    // in place. Whichever step fails leaves its message in error.
    const bool ok = (engine.soundFontFile() == soundFont() || engine.loadSoundFontFile(soundFont(), &error))
        && engine.startTestNote(&error);
    if (!ok) {
        lbStatus->setText(error);
        return;
    }
    QTimer::singleShot(TEST_NOTE_MS, this, [] { Engine::instance().stopTestNote(); });
}

void SoundFontDlg::accept()
{
    Engine &engine = Engine::instance();
    const QString path = soundFont();
    // A running engine has to load the new font before it is stored; if that fails, the dialog
    // stays open and the settings are unchanged. Without a running engine the path is stored
    // untried, and an empty path is stored as no choice.
    if (!path.isEmpty() && engine.isRunning() && engine.soundFontFile() != path) {
        QString error;
        if (!engine.loadSoundFontFile(path, &error)) {
            lbStatus->setText(error);
            return;
        }
    }
    Config c = engine.config();
    c.soundFont = path;
    engine.setConfig(c);
    QDialog::accept();
}

// Escape and the window's close button end up here too, so a font loaded just for a test note is
// handled however the dialog is dismissed.
void SoundFontDlg::reject()
{
    Engine::instance().dropSoundFontIfNotConfigured();
    QDialog::reject();
}

int SoundFontDlg::run(QWidget *parent, int mode, const QString &text, const QString &title)
{
    // An offer is made only when neither the configured font nor a standard one is found. The 0
    // returned otherwise is the same as for Cancel.
    if (mode == SOUND_FONT_DLG_OFFER && !SoundFonts::find(Engine::instance().config().soundFont).isEmpty())
        return 0;
    SoundFontDlg dlg(parent, text, title);
    return dlg.exec() == QDialog::Accepted ? 1 : 0;
}

} // namespace VltTune
