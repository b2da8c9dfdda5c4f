#pragma once
// The staff set-ups of the built-in score templates from which the
// instrumentation presets take their staves: per staff its name, clef, voices,
// instrument sound and transposition. The layout XML made from them is what a
// voice table reads.
#include <QString>

// The <layout> text of a template with German staff names; the empty text for
// an unknown name.
QString voiceTemplateLayoutXml(const QString &templateName);

