#pragma once
// A draw object of a score document: so far texts, placed on the page (the
// page objects) or at a position of the score. A text "#" on the page stands for
// the page number.
#include "DrawObjProps.h"
#include "TPos.h"

#include <QByteArray>

class StaviraDrawObj
{
public:
    static constexpr int TYPE_TEXT = 3;

    StaviraDrawObj(int type, const TPos &anchor, const QByteArray &data) : m_type(type), m_anchor(anchor), m_data(data)
    {
    }

    int type() const { return m_type; }
    // Where the object belongs: TPos::DrawObjs for the page objects.
    const TPos &anchor() const { return m_anchor; }
    // The caller's own bytes kept with the object.
    const QByteArray &data() const { return m_data; }

    void getProps(DrawObjProps &props) const { props = m_props; }
    const DrawObjProps &props() const { return m_props; }
    // undoText names the step for an undo history, which this library does not keep.
    void setProps(const DrawObjProps &props, const QString &undoText = QString());

    bool operator==(const StaviraDrawObj &o) const
    {
        return m_type == o.m_type && m_anchor == o.m_anchor && m_data == o.m_data && m_props == o.m_props;
    }
    bool operator!=(const StaviraDrawObj &o) const { return !(*this == o); }

private:
    int m_type;
    TPos m_anchor;
    QByteArray m_data;
    DrawObjProps m_props;
};
