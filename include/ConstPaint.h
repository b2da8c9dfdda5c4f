#pragma once
// Painting constants: a pen and a brush that draw nothing, for shapes without
// outline or without fill.
#include <QBrush>
#include <QPen>

inline const QPen NO_PEN{QBrush(Qt::transparent, Qt::SolidPattern), 1.0, Qt::NoPen, Qt::SquareCap, Qt::BevelJoin};
inline const QBrush NO_BRUSH{Qt::transparent, Qt::NoBrush};
