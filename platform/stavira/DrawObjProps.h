#pragma once
// The properties of a draw object (so far texts): its text, font, alignment,
// placement flags and position.
#include <QString>

struct DrawObjProps
{
    QString text;
    QString fontFamily = QStringLiteral("Times New Roman");
    // Points.
    int fontSize = 12;
    // QFont's weight scale (50 normal, 75 bold).
    int fontWeight = 50;
    // Qt::Alignment bits (1 left, 2 right, 4 centred).
    int alignment = 1;
    // Page objects: x and y count from the top left corner of the print area
    // (inside the margins) instead of the sheet's.
    int relToPrintArea = 0;
    // Page objects: shown on every page, not only on the first.
    int everyPage = 0;
    // Page objects: the text is a page number field, each "#" in it standing
    // for the page's number.
    int pageNumber = 0;
    // 1/100 mm.
    int x = 0;
    int y = 0;

    bool operator==(const DrawObjProps &o) const
    {
        return text == o.text && fontFamily == o.fontFamily && fontSize == o.fontSize && fontWeight == o.fontWeight
               && alignment == o.alignment && relToPrintArea == o.relToPrintArea && everyPage == o.everyPage
               && pageNumber == o.pageNumber && x == o.x && y == o.y;
    }
    bool operator!=(const DrawObjProps &o) const { return !(*this == o); }
};
