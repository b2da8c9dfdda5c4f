#pragma once
// The program's icon manager, for now only as the icon provider of the shared
// code: it answers "incl-" names from the GUI's icon folder ":/gui/icons", which
// holds scalable versions of the shared code's icons. GUI thread only.
#include "IncludeIcon.h"

#include <QObject>

class IconManager : public QObject, public IncludeIconProvider
{
    Q_OBJECT
public:
    // Installs itself as the shared code's icon provider; it lives as long as the
    // GUI and stays installed.
    explicit IconManager(QObject *parent = nullptr);

    // The icon of that base name (SVG, else PNG); a null icon when there is none.
    QIcon icon(QString name) override;
};
