/*
 * Gives each hook a neutral default, so a subclass overrides only what it needs. Without hits from
 * hitTest, mouse movement never makes the object hovered, and presses, double clicks and menus go
 * to hovered objects only.
 */
#include "ManagedObj.h"

#include <QCursor>

ManagedObj::ManagedObj() = default;

ManagedObj::~ManagedObj() = default;

void ManagedObj::hoverChanged() {}

QVector<ManagedObj::Hit> ManagedObj::hitTest(const QPoint &) { return {}; }

bool ManagedObj::cursor(const Hit &, QCursor &) { return false; }

QString ManagedObj::toolTip(const Hit &) { return QString(); }

QString ManagedObj::statusTip(const Hit &) { return QString(); }

int ManagedObj::mousePress(QMouseEvent *) { return 0; }

void ManagedObj::dragMove(int, int) {}

void ManagedObj::dragEnd(int, int) {}

// By default, scrolling during a drag counts towards its distance.
bool ManagedObj::usesContentCoords() { return true; }

bool ManagedObj::canCancelDrag() { return true; }

bool ManagedObj::mouseDoubleClick(QMouseEvent *) { return false; }

bool ManagedObj::contextMenu(QContextMenuEvent *) { return false; }

void ManagedObj::paint(QPainter *, const QRect &) {}
