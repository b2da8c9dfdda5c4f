#pragma once
// The staff set-ups of the built-in score templates from which the
// instrumentation presets take their staves: per staff its name in each template
// language, clef, voices, instrument sound and transposition. The build writes
// them as score template files (".vltx", one per template and language) into the
// program's resources; the voice table reads the presets from there.
//
// This file needs only Qt and the score library, so the build tool that writes
// the resources links nothing else.
#include <QString>
#include <QStringList>
#include <QVector>

class Stavira;

// The languages the resources hold, German first ("de", "fi", "en", "nl").
QStringList voiceTemplateLanguages();
// The names of the eleven templates.
QStringList voiceTemplateNames();

// The <layout> text of a template with the staff names of a language (German for
// a language without names); the empty text for an unknown name.
QString voiceTemplateLayoutXml(const QString &templateName, const QString &language = QStringLiteral("de"));
// Voices per staff of a template; empty for an unknown name.
QVector<int> voiceTemplateVoicesPerStaff(const QString &templateName);

// Writes a score template: an empty score of the staves in layoutXml with the
// given voices per staff and, when kitText is not empty, that text as a text
// object on the page at x 5000, y 1000 (1/100 mm). False with the library's
// text.
bool saveScoreTemplate(Stavira &library, const QString &layoutXml, const QVector<int> &voicesPerStaff,
                       const QString &kitText, const QString &path, QString &error);

// Writes every template in every language into dir as "<name>-<language>.vltx",
// and a Qt resource file there that lists them under
// ":/kernel/recogDoc/templates/". False with the first error.
bool writeVoiceTemplateResources(Stavira &library, const QString &dir, const QString &qrcName, QString &error);
