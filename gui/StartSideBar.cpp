/*
 * Builds the start screen's side bar: a column of information links above a scrolling news area.
 * The form first receives its translated texts; the constructor then hides lines the language
 * lacks, adds icons, puts addresses behind the labels and sets the feed address. These steps
 * depend on their order, because the labels' plain texts are compared and completed before they
 * are wrapped as links. Activated links go through openHelpLink, and the news are requested some
 * time after the bar is shown.
 */
#include "gui/StartSideBar.h"

#include "ConstIdentity.h"
#include "IconManager.h"
#include "gui/HelpRequests.h"
#include "gui/app/App.h"
#include "gui/app/Gui.h"
#include "vltHelper/IconLabel.h"
#include "vltHelper/NewsFeedLabel.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The translation context is part of the lookup key. If it changes without the translation files,
// the source texts appear untranslated and the "no" entries stop hiding their lines.
const char *const kContext = "StartSideBar";

QString trBar(const char *text)
{
    return QCoreApplication::translate(kContext, text);
}

} // namespace

// The bar's form, with the object names and texts of its designer form.
struct Ui_StartSideBar
{
    QVBoxLayout *verticalLayout;
    QWidget *wiAreaInfos;
    QVBoxLayout *verticalLayoutInfos;
    QLabel *lbInfos;
    QWidget *wiInfo0;
    VltHelper::IconLabel *icInfoMyVlt;
    QLabel *lbInfoMyVlt;
    QWidget *wiInfo1;
    VltHelper::IconLabel *icInfoHelp;
    QLabel *lbInfoHelp;
    QWidget *wiInfo2;
    VltHelper::IconLabel *icInfoHelpPdf;
    QLabel *lbInfoHelpPdf;
    QWidget *wiInfo3;
    VltHelper::IconLabel *icInfoVideos;
    QLabel *lbInfoVideos;
    QWidget *wiInfo4;
    VltHelper::IconLabel *icInfoPrg;
    QLabel *lbInfoPrg;
    QWidget *wiInfo5;
    QLabel *lbInfoNewsletter;
    QLabel *lbNews;
    QScrollArea *scrollArea_2;
    QWidget *wiAreaNews;
    VltHelper::NewsFeedLabel *lbNewsFeed;

    // One information line: icon label, link label and a spacer.
    QWidget *infoLine(QWidget *parent, const char *name, const char *iconName, const char *labelName,
                      VltHelper::IconLabel *&icon, QLabel *&label)
    {
        // The new icon and link labels go back through the reference parameters into the form's
        // members. verticalLayoutInfos must already exist, and the order of the calls is the order
        // of the lines on screen.
        auto *line = new QWidget(parent);
        line->setObjectName(QLatin1String(name));
        auto *layout = new QHBoxLayout(line);
        icon = new VltHelper::IconLabel(line);
        icon->setObjectName(QLatin1String(iconName));
        icon->setMinimumSize(16, 16);
        layout->addWidget(icon);
        label = new QLabel(line);
        label->setObjectName(QLatin1String(labelName));
        layout->addWidget(label);
        layout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
        verticalLayoutInfos->addWidget(line);
        return line;
    }

    void setupUi(QWidget *bar)
    {
        bar->setObjectName(QStringLiteral("StartSideBar"));
        bar->resize(168, 366);
        verticalLayout = new QVBoxLayout(bar);
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        verticalLayout->setSpacing(0);
        verticalLayout->setContentsMargins(0, 0, 0, 0);

        wiAreaInfos = new QWidget(bar);
        wiAreaInfos->setObjectName(QStringLiteral("wiAreaInfos"));
        // Its height follows the width (the newsletter text wraps), so that no
        // line of it is cut off at the side bar's width.
        QSizePolicy infosPolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
        infosPolicy.setHeightForWidth(true);
        wiAreaInfos->setSizePolicy(infosPolicy);
        verticalLayoutInfos = new QVBoxLayout(wiAreaInfos);
        verticalLayoutInfos->setSpacing(0);
        // Only the right margin is removed; the other three keep the style's defaults.
        QMargins margins = verticalLayoutInfos->contentsMargins();
        margins.setRight(0);
        verticalLayoutInfos->setContentsMargins(margins);
        lbInfos = new QLabel(wiAreaInfos);
        lbInfos->setObjectName(QStringLiteral("lbInfos"));
        verticalLayoutInfos->addWidget(lbInfos);
        wiInfo0 = infoLine(wiAreaInfos, "wiInfo0", "icInfoMyVlt", "lbInfoMyVlt", icInfoMyVlt, lbInfoMyVlt);
        wiInfo1 = infoLine(wiAreaInfos, "wiInfo1", "icInfoHelp", "lbInfoHelp", icInfoHelp, lbInfoHelp);
        wiInfo2 = infoLine(wiAreaInfos, "wiInfo2", "icInfoHelpPdf", "lbInfoHelpPdf", icInfoHelpPdf, lbInfoHelpPdf);
        wiInfo3 = infoLine(wiAreaInfos, "wiInfo3", "icInfoVideos", "lbInfoVideos", icInfoVideos, lbInfoVideos);
        wiInfo4 = infoLine(wiAreaInfos, "wiInfo4", "icInfoPrg", "lbInfoPrg", icInfoPrg, lbInfoPrg);
        wiInfo5 = new QWidget(wiAreaInfos);
        wiInfo5->setObjectName(QStringLiteral("wiInfo5"));
        auto *newsletterLayout = new QVBoxLayout(wiInfo5);
        lbInfoNewsletter = new QLabel(wiInfo5);
        lbInfoNewsletter->setObjectName(QStringLiteral("lbInfoNewsletter"));
        QSizePolicy newsletterPolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
        newsletterPolicy.setHeightForWidth(true);
        lbInfoNewsletter->setSizePolicy(newsletterPolicy);
        lbInfoNewsletter->setWordWrap(true);
        newsletterLayout->addWidget(lbInfoNewsletter);
        verticalLayoutInfos->addWidget(wiInfo5);
        verticalLayout->addWidget(wiAreaInfos);

        lbNews = new QLabel(bar);
        lbNews->setObjectName(QStringLiteral("lbNews"));
        verticalLayout->addWidget(lbNews);

        scrollArea_2 = new QScrollArea(bar);
        scrollArea_2->setObjectName(QStringLiteral("scrollArea_2"));
        scrollArea_2->setFrameShape(QFrame::NoFrame);
        // The news widget follows the width of the scroll area instead of keeping its own size, so
        // it uses the whole bar.
        scrollArea_2->setWidgetResizable(true);
        QSizePolicy scrollPolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        scrollPolicy.setVerticalStretch(1);
        scrollArea_2->setSizePolicy(scrollPolicy);
        // Created without a parent, because setWidget below hands it to the scroll area, which
        // then owns it.
        wiAreaNews = new QWidget;
        wiAreaNews->setObjectName(QStringLiteral("wiAreaNews"));
        auto *newsLayout = new QVBoxLayout(wiAreaNews);
        lbNewsFeed = new VltHelper::NewsFeedLabel;
        lbNewsFeed->setObjectName(QStringLiteral("lbNewsFeed"));
        newsLayout->addWidget(lbNewsFeed);
        scrollArea_2->setWidget(wiAreaNews);
        verticalLayout->addWidget(scrollArea_2);

        lbInfos->setText(trBar("Informationen"));
        lbInfoMyVlt->setText(trBar("Mein Veltrano"));
        lbInfoHelp->setText(trBar("Hilfe"));
        lbInfoHelpPdf->setText(trBar("Handbuch (PDF)"));
        lbInfoVideos->setText(trBar("Videos"));
        // The placeholder stays in the text here; the constructor puts the program's short name
        // in.
        lbInfoPrg->setText(trBar("%1 Webseite"));
        lbInfoNewsletter->setText(
            trBar("Abonnieren Sie den monatlichen Newsletter von Veltrano und erfahren Sie als Erste(r) "
                  "von Neuerungen, Tipps und Angeboten."));
        lbNews->setText(trBar("Neuigkeiten"));
    }
};

StartSideBar::StartSideBar(QWidget *parent) : QWidget(parent), ui(std::make_unique<Ui_StartSideBar>())
{
    ui->setupUi(this);

    // A translation switches off the lines that do not exist in its language.
    const QLatin1String off("no");
    // The comparison needs the bare translated text, so it has to run before the loop below turns
    // the labels into links. The whole line widget is hidden, which takes the icon away with the
    // label.
    if (ui->lbInfoMyVlt->text() == off)
        ui->wiInfo0->hide();
    if (ui->lbInfoVideos->text() == off)
        ui->wiInfo3->hide();
    if (ui->lbInfoNewsletter->text() == off)
        ui->wiInfo5->hide();

    // The GUI's icon manager comes first. Without a GUI object, or if it has none, the general
    // icon provider is used, provided it really is an IconManager; otherwise the cast gives null
    // and the lines stay without icons.
    IconManager *icons = theGui ? theGui->iconManager() : nullptr;
    if (!icons)
        icons = dynamic_cast<IconManager *>(includeIconProvider());
    if (icons) {
        const struct
        {
            VltHelper::IconLabel *label;
            const char *name;
        } iconLabels[] = {{ui->icInfoMyVlt, "startInfoMyVlt"},
                          {ui->icInfoHelp, "startInfoHelp"},
                          {ui->icInfoHelpPdf, "startInfoHelpPdf"},
                          {ui->icInfoVideos, "startInfoVideos"},
                          {ui->icInfoPrg, "startInfoPrg"}};
        for (const auto &entry : iconLabels) {
            entry.label->setIconSize(icons->toolBarIconSize());
            entry.label->setIcon(icons->icon(QLatin1String(entry.name)));
        }
    }

    const QString language = App::language();
    const QString prgText = ui->lbInfoPrg->text();
    // A translation may leave the marker out. Its text is then kept as it is, since QString::arg
    // without a marker to replace would log a warning.
    if (prgText.contains(QLatin1String("%1")))
        ui->lbInfoPrg->setText(prgText.arg(APP_SHORT_NAME));
    const struct
    {
        QLabel *label;
        QString target;
    } links[] = {{ui->lbInfoMyVlt, URL_MY_ACCOUNT.arg(language)},
                 {ui->lbInfoHelp, QStringLiteral("help:///_help_contents_")},
                 {ui->lbInfoHelpPdf, QStringLiteral("help:///_help_pdf_")},
                 {ui->lbInfoVideos, URL_VIDEOS.arg(language)},
                 {ui->lbInfoPrg, URL_PRODUCT.arg(language)},
                 {ui->lbInfoNewsletter, URL_NEWSLETTER.arg(language)}};
    for (const auto &link : links) {
        // The label's current text becomes the visible part of the link, so this may run just once
        // per label; a second pass would nest one link in another.
        link.label->setText(linkText(link.target, link.label->text()));
        // Help links go to the program's help, the others to the browser.
        link.label->setOpenExternalLinks(false);
        // Setting the flags explicitly also makes the links reachable by keyboard, not just by
        // mouse.
        link.label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        connect(link.label, &QLabel::linkActivated, this, &openHelpLink);
    }

    // Only the address is set here; reading starts from showEvent.
    ui->lbNewsFeed->setFeedUrl(URL_NEWS_FEED.arg(language));
}

StartSideBar::~StartSideBar() = default;

VltHelper::NewsFeedLabel *StartSideBar::newsLabel() const
{
    return ui->lbNewsFeed;
}

QString StartSideBar::linkText(const QString &target, const QString &text)
{
    // Both values are filled in by a single arg call, so a "%2" inside the target is not taken for
    // the text's place. They are inserted as they are, without HTML escaping: the target must not
    // contain a single quote, which would end the attribute, and markup in the text takes effect.
    return QStringLiteral("<a href='%1' style='text-decoration: none; color: white;'>%2</a>").arg(target, text);
}

void StartSideBar::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The request runs later from the event loop and so does not hold up showing the bar. The
    // label is the context object, so a pending call is dropped if the label is destroyed first.
    // Hiding the bar does not cancel it, and each further show event schedules another read.
    QTimer::singleShot(NEWS_DELAY_MS, ui->lbNewsFeed, &VltHelper::NewsFeedLabel::readNews);
}
