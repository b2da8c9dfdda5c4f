/*
 * Checks the page options of the command line and lays the given ones over a caller's export
 * settings. addTo registers the options; once the parser has processed the arguments, parse fills
 * the members, and applyTo comes last. The two are linked by given: parse lists the options that
 * were set, and applyTo copies a member only if its option is in that list, so the defaults in
 * this class do not override the caller's settings.
 */
#include "PageOptions.h"

#include "kernel/recogDoc/RecogExportSettings.h"

#include <QCommandLineParser>
#include <QStringList>

namespace {

// Both bounds are allowed values, and out is written only on success, so a member passed in keeps
// its old value when the text is refused. With 1 to 999, "999" passes, while "0", "1000" and "12a"
// fail.
bool parseInt(const QString &text, int lo, int hi, int &out)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

} // namespace

PageOptions::PageOptions()
    : m_titleOpt("title", "Title on page 1 (default: the score's name or the project's title).", "TEXT"),
      m_paperOpt("paper", "Upright paper size in 1/100 mm (default 21000x29700).", "WxH"),
      m_marginsOpt("margins", "Margins left, top, right, bottom in 1/100 mm.", "L,T,R,B"),
      m_landscapeOpt("landscape", "Landscape pages."), m_noPageNumOpt("no-page-numbers", "No page numbers."),
      m_noBarNumOpt("no-bar-numbers", "No bar numbers."),
      m_barsOpt("bars-per-system", "Uniform fill with N bars per system (default: optimal).", "N"),
      m_distTopOpt("sys-dist-top", "Extra staff spaces before the first system.", "N"),
      m_distBetweenOpt("sys-dist-between", "Extra staff spaces between systems.", "N")
{
}

void PageOptions::addTo(QCommandLineParser &parser) const
{
    for (const QCommandLineOption &o : {m_titleOpt, m_paperOpt, m_marginsOpt, m_landscapeOpt, m_noPageNumOpt,
                                        m_noBarNumOpt, m_barsOpt, m_distTopOpt, m_distBetweenOpt})
        parser.addOption(o);
}

bool PageOptions::parse(const QCommandLineParser &parser, QString *error)
{
    given.clear();
    // The first name is the one given in the constructor. applyTo looks for these same strings, so
    // renaming an option means changing it there too.
    for (const QCommandLineOption &o : {m_titleOpt, m_paperOpt, m_marginsOpt, m_landscapeOpt, m_noPageNumOpt,
                                        m_noBarNumOpt, m_barsOpt, m_distTopOpt, m_distBetweenOpt})
        if (parser.isSet(o))
            given.append(o.names().first());
    if (parser.isSet(m_titleOpt))
        title = parser.value(m_titleOpt);
    if (parser.isSet(m_paperOpt)) {
        // "21000x29700" gives two parts. "21000" gives one, and the size test comes first so that
        // wh[1] is not read then.
        const QStringList wh = parser.value(m_paperOpt).split('x');
        int w = 0, h = 0;
        if (wh.size() != 2 || !parseInt(wh[0], 1, 99999, w) || !parseInt(wh[1], 1, 99999, h)) {
            *error = "marisco-analyze: --paper needs WxH in 1/100 mm, each 1..99999";
            return false;
        }
        paper = QSize(w, h);
    }
    if (parser.isSet(m_marginsOpt)) {
        const QStringList v = parser.value(m_marginsOpt).split(',');
        int m[4] = {0, 0, 0, 0};
        bool ok = v.size() == 4;
        // Having ok in the condition ends the loop at the first bad part, and keeps v[i] from
        // being read when there are not four parts.
        for (int i = 0; ok && i < 4; ++i)
            ok = parseInt(v[i], 1, 99999, m[i]);
        if (!ok) {
            *error = "marisco-analyze: --margins needs L,T,R,B in 1/100 mm, each 1..99999";
            return false;
        }
        margins = QMargins(m[0], m[1], m[2], m[3]);
    }
    landscape = parser.isSet(m_landscapeOpt);
    pageNumbers = !parser.isSet(m_noPageNumOpt);
    barNumbers = !parser.isSet(m_noBarNumOpt);
    // The range starts at 1 because 0 in barsPerSystem stands for the optimal fill, which is
    // chosen by leaving the option out.
    if (parser.isSet(m_barsOpt) && !parseInt(parser.value(m_barsOpt), 1, 999, barsPerSystem)) {
        *error = "marisco-analyze: --bars-per-system needs a number from 1 to 999";
        return false;
    }
    if ((parser.isSet(m_distTopOpt) && !parseInt(parser.value(m_distTopOpt), -99, 99, sysDistTop))
        || (parser.isSet(m_distBetweenOpt) && !parseInt(parser.value(m_distBetweenOpt), -99, 99, sysDistBetween))) {
        *error = "marisco-analyze: --sys-dist-top and --sys-dist-between need a number from -99 to 99";
        return false;
    }
    return true;
}

void PageOptions::applyTo(RecogExportSettings &s) const
{
    if (isGiven("title"))
        s.title = title;
    if (isGiven("paper")) {
        s.pageWidth = paper.width();
        s.pageHeight = paper.height();
    }
    if (isGiven("margins"))
        s.margins = margins;
    // The three switches work in one direction: settings that are already landscape stay so
    // without the option.
    if (isGiven("landscape"))
        s.landscape = true;
    if (isGiven("no-page-numbers"))
        s.pageNumbers = false;
    if (isGiven("no-bar-numbers"))
        s.barNumbers = false;
    // The count also turns on uniform fill: "4" sets both uniformFill and barsPerSystem = 4.
    if (isGiven("bars-per-system")) {
        s.uniformFill = true;
        s.barsPerSystem = barsPerSystem;
    }
    if (isGiven("sys-dist-top"))
        s.sysDistTop = sysDistTop;
    if (isGiven("sys-dist-between"))
        s.sysDistBetween = sysDistBetween;
}
