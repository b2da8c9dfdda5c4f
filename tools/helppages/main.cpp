// Build tool: writes one help language's page, its Qt help project and
// collection project (for qhelpgenerator) and its PDF manual.
//
//   marisco-helppages LANG PAGES.html WORKDIR OUTDIR
//
// LANG is a help language ("de", "fi", "gb", "us"); PAGES.html the page source
// in that language. WORKDIR receives the page under its help name,
// "vltMarisco-LANG.qhp" and "vltMarisco-LANG.qhcp"; OUTDIR (the program's help
// folder) the manual "vltMarisco-LANG.pdf". The collection project registers
// "OUTDIR/vltMarisco-LANG.qch", so the collection that qhelpgenerator writes
// beside it finds the compressed help next to itself. Every help target of the
// program must be an anchor ("<a name=...>") of a heading; the tool fails
// otherwise, so a page cannot lose a section the program opens.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextDocument>
#include <QXmlStreamWriter>

#include <cstdio>

#include "AppStatics.h"
#include "ConstIdentity.h"
#include "HelpFiles.h"

namespace {

// One h2 heading of the page: the anchor as it stands in the source, the title as text without
// markup. helpProject writes both into the contents and the keywords, and main compares the anchor
// with the help targets.
struct Section
{
    QString anchor;
    QString title;
};

// Returns 1, the tool's exit code for a failure, so that main can report and leave in one
// statement.
int fail(const QString &text)
{
    std::fprintf(stderr, "marisco-helppages: %s\n", qPrintable(text));
    return 1;
}

// Replaces an existing file. The flush is part of the result because QFile buffers: a full disk
// may show only when the buffer is written out, and the destructor could not report it. Empty
// input succeeds, as 0 bytes written equal a size of 0.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size() && f.flush();
}

// Removes the tags first and lets QTextDocument decode the entities afterwards, so an escaped
// "&lt;b&gt;" survives as the text "<b>" instead of being dropped as a tag. simplified() then
// joins lines and runs of blanks: "<i>Save</i> &amp;\n print" becomes "Save & print".
QString plainText(QString html)
{
    html.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    QTextDocument doc;
    doc.setHtml(html);
    return doc.toPlainText().simplified();
}

// Takes the first title element, which may span lines. APP_NAME stands in only when there is no
// such element; an empty one gives an empty title.
QString pageTitle(const QString &html)
{
    const auto m = QRegularExpression(QStringLiteral("<title>(.*?)</title>"),
                                      QRegularExpression::DotMatchesEverythingOption)
                       .match(html);
    return m.hasMatch() ? plainText(m.captured(1)) : APP_NAME;
}

// Collects the headings in page order, which becomes the order of the contents. Only the exact
// form counts: <h2><a name="save"></a>Save</h2> gives {"save", "Save"}, while an h2 with
// attributes, or with text before the anchor, is passed over. A help target on such a heading
// makes main fail.
QVector<Section> sections(const QString &html)
{
    QVector<Section> out;
    // The lazy (.*?) ends at the nearest </h2>. As the dot also matches line breaks here, a greedy
    // one would run to the last heading of the page and swallow those between.
    const QRegularExpression re(QStringLiteral("<h2><a name=\"([^\"]+)\"></a>(.*?)</h2>"),
                                QRegularExpression::DotMatchesEverythingOption);
    auto it = re.globalMatch(html);
    while (it.hasNext()) {
        const auto m = it.next();
        out.push_back({m.captured(1), plainText(m.captured(2))});
    }
    return out;
}

// Builds the .qhp text in memory. The page is named without a folder, so main has to write it
// beside the .qhp; namespace, virtual folder and page name must also agree with the start page
// address that main composes.
QByteArray helpProject(const QString &ns, const QString &page, const QString &title, const QVector<Section> &secs)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("QtHelpProject"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeTextElement(QStringLiteral("namespace"), ns);
    xml.writeTextElement(QStringLiteral("virtualFolder"), helpFiles::VIRTUAL_FOLDER);
    xml.writeStartElement(QStringLiteral("filterSection"));
    xml.writeStartElement(QStringLiteral("toc"));
    xml.writeStartElement(QStringLiteral("section"));
    xml.writeAttribute(QStringLiteral("title"), title);
    xml.writeAttribute(QStringLiteral("ref"), page);
    // The sections become children of the page's own entry, one level deep. writeEmptyElement
    // closes itself, so the end calls below count only the enclosing elements.
    for (const Section &s : secs) {
        xml.writeEmptyElement(QStringLiteral("section"));
        xml.writeAttribute(QStringLiteral("title"), s.title);
        xml.writeAttribute(QStringLiteral("ref"), page + QLatin1Char('#') + s.anchor);
    }
    xml.writeEndElement(); // section
    xml.writeEndElement(); // toc
    // Qt help looks a keyword up by its name or by its id. The id is the bare anchor, the same
    // string that main checks against the help targets; only the ref carries the page, as in
    // "PAGE#save".
    xml.writeStartElement(QStringLiteral("keywords"));
    for (const Section &s : secs) {
        xml.writeEmptyElement(QStringLiteral("keyword"));
        xml.writeAttribute(QStringLiteral("name"), s.title);
        xml.writeAttribute(QStringLiteral("id"), s.anchor);
        xml.writeAttribute(QStringLiteral("ref"), page + QLatin1Char('#') + s.anchor);
    }
    xml.writeEndElement(); // keywords
    xml.writeStartElement(QStringLiteral("files"));
    // Just the page is packed, so a picture or style sheet that it referred to would also have to
    // be listed here.
    xml.writeTextElement(QStringLiteral("file"), page);
    xml.writeEndElement(); // files
    xml.writeEndElement(); // filterSection
    xml.writeEndElement(); // QtHelpProject
    xml.writeEndDocument();
    return out;
}

// Builds the .qhcp text: qhelpgenerator first compiles qhp into qch, then registers the result in
// the collection. qhp is a bare file name, found beside the .qhcp, while qch is an absolute path
// into the output folder.
QByteArray collectionProject(const QString &title, const QString &startPage, const QString &qhp, const QString &qch)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("QHelpCollectionProject"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    xml.writeStartElement(QStringLiteral("assistant"));
    xml.writeTextElement(QStringLiteral("title"), title);
    xml.writeTextElement(QStringLiteral("startPage"), startPage);
    // Assistant keeps its copy of the collection here, below the generic
    // data location: the folder the program clears when the viewer changes.
    xml.writeTextElement(QStringLiteral("cacheDirectory"), helpFiles::cacheDirName());
    xml.writeTextElement(QStringLiteral("enableDocumentationManager"), QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("enableAddressBar"), QStringLiteral("false"));
    xml.writeTextElement(QStringLiteral("enableFilterFunctionality"), QStringLiteral("false"));
    xml.writeEndElement(); // assistant
    xml.writeStartElement(QStringLiteral("docFiles"));
    xml.writeStartElement(QStringLiteral("generate"));
    xml.writeStartElement(QStringLiteral("file"));
    xml.writeTextElement(QStringLiteral("input"), qhp);
    xml.writeTextElement(QStringLiteral("output"), qch);
    xml.writeEndElement(); // file
    xml.writeEndElement(); // generate
    xml.writeStartElement(QStringLiteral("register"));
    // Must be the same path as the output above, since the file registered is the one just
    // generated.
    xml.writeTextElement(QStringLiteral("file"), qch);
    xml.writeEndElement(); // register
    xml.writeEndElement(); // docFiles
    xml.writeEndElement(); // QHelpCollectionProject
    xml.writeEndDocument();
    return out;
}

// Printing reports no error, so the file's size decides; a missing file counts as 0. The size can
// be read while the writer still exists because print() ends its painter, and with it the PDF,
// before it returns.
bool writePdf(const QString &path, const QString &html, const QString &title)
{
    QPdfWriter writer(path);
    writer.setTitle(title);
    writer.setCreator(APP_NAME);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(20, 20, 20, 20), QPageLayout::Millimeter);
    QTextDocument doc;
    doc.setHtml(html);
    doc.print(&writer);
    return QFileInfo(path).size() > 0;
}

} // namespace

int main(int argc, char **argv)
{
    // Fonts for the PDF, without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen in this constructor, so the variable has to be set before it.
    // A value the caller has set is kept.
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program's name and four arguments, counted after Qt has taken out its own options.
    if (args.size() != 5)
        return fail(QStringLiteral("usage: marisco-helppages LANG PAGES.html WORKDIR OUTDIR"));
    const QString lang = args[1];
    const QString workDir = args[3];
    // Made absolute because it goes into the .qhcp, where a relative path would be resolved from
    // the work folder and not from the folder the tool was started in.
    const QString outDir = QDir(args[4]).absolutePath();
    if (!helpFiles::languages().contains(lang))
        return fail(QStringLiteral("unknown help language '%1'").arg(lang));

    QFile source(args[2]);
    if (!source.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read '%1'").arg(args[2]));
    const QString html = QString::fromUtf8(source.readAll());
    const QVector<Section> secs = sections(html);
    // Runs before anything is written, so a page that lacks a target leaves no output behind. The
    // match is exact, including case; sections that are no target are allowed.
    for (const QString &target : helpFiles::targets()) {
        const bool found = std::any_of(secs.begin(), secs.end(), [&](const Section &s) { return s.anchor == target; });
        if (!found)
            return fail(QStringLiteral("'%1' has no section for the help target '%2'").arg(args[2], target));
    }

    if (!QDir().mkpath(workDir) || !QDir().mkpath(outDir))
        return fail(QStringLiteral("cannot create '%1' or '%2'").arg(workDir, outDir));
    const QString variant = AppStatics::variant();
    const QString ns = helpFiles::helpNamespace(variant, lang);
    const QString page = helpFiles::pageName(variant, lang);
    // The base name depends on the language alone, whereas namespace and page name also carry the
    // variant. Two variants built into the same folders would overwrite each other's projects and
    // manual.
    const QString base = helpFiles::baseName(lang);
    const QString title = pageTitle(html);
    const QString startPage =
        QStringLiteral("qthelp://") + ns + QLatin1Char('/') + helpFiles::VIRTUAL_FOLDER + QLatin1Char('/') + page;

    if (!writeFile(workDir + QLatin1Char('/') + page, html.toUtf8()))
        return fail(QStringLiteral("cannot write the page into '%1'").arg(workDir));
    if (!writeFile(workDir + QLatin1Char('/') + base + QStringLiteral(".qhp"), helpProject(ns, page, title, secs)))
        return fail(QStringLiteral("cannot write the help project into '%1'").arg(workDir));
    // Only named here; the file itself comes from the later qhelpgenerator run.
    const QString qch = outDir + QLatin1Char('/') + base + QStringLiteral(".qch");
    if (!writeFile(workDir + QLatin1Char('/') + base + QStringLiteral(".qhcp"),
                   collectionProject(title, startPage, base + QStringLiteral(".qhp"), qch)))
        return fail(QStringLiteral("cannot write the collection project into '%1'").arg(workDir));
    if (!writePdf(outDir + QLatin1Char('/') + base + QStringLiteral(".pdf"), html, title))
        return fail(QStringLiteral("cannot write the PDF manual into '%1'").arg(outDir));
    return 0;
}
