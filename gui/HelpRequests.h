#pragma once
// Where the GUI's help requests go: a help button names a help target
// ("singing"), a rich-text link with the scheme "help" names one in its path
// ("help:///useSpleeter"). The help manager takes them by installing itself as
// the handler; while none is installed a request does nothing. GUI thread only.
#include <QString>

#include <functional>

using HelpTargetHandler = std::function<void(const QString &target)>;

// Replaces the handler (an empty one removes it).
void setHelpTargetHandler(HelpTargetHandler handler);
void openHelpTarget(const QString &target);
// For labels that open their links: a "help" link goes to openHelpTarget with
// its path's file name, fully decoded; any other link to the desktop.
void openHelpLink(const QString &link);
