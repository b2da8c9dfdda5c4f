#pragma once
// The start side bar: the narrow column beside the guided work area while the
// start screen shows. Information links (user portal, help contents, PDF
// manual, videos, product page, newsletter) above the maker's news, which are
// read again one second after each time the bar is shown. Help links go to the
// program's help, the others to the system's browser. A translation switches an
// information line off that does not exist in its language by rendering its
// text as "no". GUI thread only.
#include <QWidget>

#include <memory>

struct Ui_StartSideBar;

namespace VltHelper {
class NewsFeedLabel;
}

class StartSideBar : public QWidget
{
    Q_OBJECT
public:
    static constexpr int NEWS_DELAY_MS = 1000;

    explicit StartSideBar(QWidget *parent = nullptr);
    ~StartSideBar() override;

    VltHelper::NewsFeedLabel *newsLabel() const;
    // The link markup of a label: the target and the label's text.
    static QString linkText(const QString &target, const QString &text);

protected:
    void showEvent(QShowEvent *event) override;

private:
    std::unique_ptr<Ui_StartSideBar> ui;
};
