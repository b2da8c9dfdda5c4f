#pragma once
// The page view of the score library: shows the pages of a score document in
// a QGraphicsView whose scene counts in 1/100 mm (3.7795275590551185 pixels
// per mm at zoom 1), draws the selection and a caret, reports hover, clicks
// and selections, and writes PDF through the same page painter.
//
// Flags (the values the callers pass):
// - cursor flags: CURSOR_CARET (1) draws a caret at the selection's cursor.
//   The selection (listed chords, a range with its adjust band) is drawn
//   under every value: 0 and CURSOR_SELECTION (2), the score view's two
//   values, draw the same; 3 (the preview's) adds the caret.
// - interaction flags: INTERACT_CONTEXT (1) right clicks report
//   si_contextClicked (context CC_SIGN on the signs at the start, the note
//   object's index telling clef 0, key 1, time 2); INTERACT_SELECT (4) left
//   clicks and drags set the selection and emit si_selectionChanged;
//   INTERACT_HEADS (16) a click on a note head selects that head (the
//   selection's cursor head); INTERACT_CHORDS (256) hovering reports
//   si_chordHoverEnter/Leave and clicks on chords si_chordClicked, both with
//   the note head under the mouse (-1 for the chord as a whole).
// - keyboard flags: KEYS_CARET (1) the arrow keys move the caret.
//
// A document closed while the view shows it detaches itself: the view then
// shows nothing. GUI thread only.
#include "ScoreScrollOptions.h"
#include "TSelection.h"

#include <QBrush>
#include <QColor>
#include <QElapsedTimer>
#include <QGraphicsView>
#include <QPen>
#include <QPixmap>

#include <map>
#include <memory>
#include <vector>

class QAction;
class QPdfWriter;
class StaviraAbstractDoc;
class StaviraDoc;
class StaviraPages;
struct EngravedObj;
struct EngravedSystem;

class StaviraView : public QGraphicsView
{
    Q_OBJECT
public:
    enum ClickContext { CC_NONE = 0, CC_PAGE = 1, CC_STAFF = 2, CC_NOTEOBJ = 4, CC_SIGN = 8 };
    Q_ENUM(ClickContext)
    enum CursorFlag { CURSOR_CARET = 1, CURSOR_SELECTION = 2 };
    enum InteractionFlag { INTERACT_CONTEXT = 1, INTERACT_SELECT = 4, INTERACT_HEADS = 16, INTERACT_CHORDS = 256 };
    enum KeyboardFlag { KEYS_CARET = 1 };
    static constexpr double DEFAULT_PIX_PER_MM = 3.7795275590551185;

    explicit StaviraView(QWidget *parent = nullptr);
    ~StaviraView() override;

    // --- document and pages
    // Shows a score document (null, or a document of another kind: nothing).
    void setDoc(StaviraAbstractDoc *doc);
    StaviraAbstractDoc *doc() const;
    StaviraDoc *scoreDoc() const { return m_doc; }
    // Lays the pages out anew and draws every page again (si_pageDrawing
    // before each).
    void invalidatePages();
    // Draws a page now (with its si_pageDrawing when it was not drawn since
    // the last invalidation); an index out of range does nothing.
    void forcePageDraw(int page);
    int numPages() const;
    // The page's rectangle in the scene (1/100 mm); invalid out of range.
    QRectF pageRect(int page) const;
    // Writes every page into the writer (page size and orientation from the
    // document); false with lastError when nothing can be laid out or
    // painting cannot start.
    bool savePDF(QPdfWriter *writer);
    QString lastError() const { return m_lastError; }

    // --- zoom and scrolling
    void setZoom(double zoom);
    double zoom() const { return m_zoom; }
    void setMinZoom(double zoom);
    void setMaxZoom(double zoom);
    double minZoom() const { return m_minZoom; }
    double maxZoom() const { return m_maxZoom; }
    // Zooms so that n pages side by side fill the viewport's width and returns
    // the zoom; a viewport without width keeps the zoom.
    double zoomForPageW(int n);
    void setPixPerMm(double pixPerMm);
    double pixPerMm() const { return m_pixPerMm; }
    void scrollToOrigin();
    void enableDragScroll(bool on);
    void enableKinScroll(bool on);
    void enableWheelScroll(bool on) { m_wheelScroll = on; }
    void enableTouchZoom(bool on) { m_touchZoom = on; }
    ScoreScrollOptions scrollOptions() const { return m_scrollOptions; }
    void setScrollOptions(const ScoreScrollOptions &options) { m_scrollOptions = options; }
    // Seconds since the user last scrolled by hand (wheel, scroll bars,
    // dragging); very large when never.
    double lastManualScrollTime() const;

    // --- pages on screen
    // 0: one column of pages; 1: rows of pageMultiNumCols pages.
    void setPageMode(int mode);
    void setPageMultiNumCols(int cols);
    // Space between pages and around them, 1/100 mm.
    void setPageGap(int gap);
    void setPixelCache(bool on);
    void setTileMode(bool on) { m_tileMode = on; }
    void setPaperColor(const QColor &c);
    void setGroundColor(const QColor &c);
    void setNoPageGroundColor(const QColor &c);
    // Objects without their own colour in a colour per voice.
    void setColorMode(bool on);
    void setDistBarsShowMode(int mode) { m_distBarsShowMode = mode; }
    void setPrintFrameVisible(bool on);
    void setPageFrameVisible(bool on);
    void setSystemBarVisible(bool on);

    // --- cursor, selection, interaction
    void setCursorFlags(int flags, int mask);
    int cursorFlags() const { return m_cursorFlags; }
    void setCursorColor(const QColor &c);
    void setInteractionFlags(int flags);
    int interactionFlags() const { return m_interactionFlags; }
    void setKeyboardFlags(int flags) { m_keyboardFlags = flags; }
    void setHoverPen(const QPen &p) { m_hoverPen = p; }
    void setHoverBrush(const QBrush &b) { m_hoverBrush = b; }
    void setSelectionPen(const QPen &p) { m_selPen = p; }
    void setSelectionBrush(const QBrush &b) { m_selBrush = b; }
    void setComplSelPen(const QPen &p) { m_complSelPen = p; }
    void setComplSelBrush(const QBrush &b) { m_complSelBrush = b; }
    void setComplSelObjColor(const QColor &c) { m_complSelObjColor = c; }
    void setComplSelVoiceColor(const QColor &c) { m_complSelVoiceColor = c; }
    void setSelAdjustPen(const QPen &p) { m_selAdjustPen = p; }
    void setSelAdjustBrush(const QBrush &b) { m_selAdjustBrush = b; }
    void setSelAdjustNumberColor(const QColor &c) { m_selAdjustNumberColor = c; }

    TSelection selection() const { return m_selection; }
    // Takes a selection; with scroll its cursor is scrolled into view, with
    // notify si_selectionChanged follows when it changed.
    void setSelection(const TSelection &sel, bool scroll, bool notify);
    // The caret at the selection's cursor, in scene units: a thin bar before
    // the note object (or at the time) the cursor points at, over its staff or,
    // without a particular staff, over the system; invalid when there is none.
    QRectF cursorRect(const TSelection &sel) const;
    // A note object's rectangle in scene units: head -1 the chord's heads (with
    // accidentals and stem when withExtras), a head index that head; invalid
    // when there is no such object or head.
    QRectF noteObjItemRect(const TPos &pos, int head, bool withExtras) const;
    // The staff space at a position, in scene units.
    double staffLineDist(const TPos &pos) const;

signals:
    void si_pageDrawing(int page);
    void si_userPaint(QPainter *painter);
    void si_chordHoverEnter(const TPos &pos, int head);
    void si_chordHoverLeave();
    void si_selectionChanged(const TSelection &sel);
    void si_chordClicked(const TPos &pos, int head, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    void si_contextClicked(StaviraView::ClickContext context, const TSelection &sel, const QPoint &screenPos,
                           QAction *action);
    void si_sizeChanged(const QSize &size);

protected:
    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    // What lies under a point of the scene.
    struct Hit
    {
        bool onPage = false;
        int page = -1;
        int system = -1;
        int staff = -1;
        // The note object hit (null: none) and its head (-1: none).
        const EngravedObj *obj = nullptr;
        int head = -1;
        // The time within the system at the point.
        int sysTime = 0;
    };

    void detachDoc();
    void layoutScene();
    void syncGeometry() const;
    void applyTransform();
    void ensurePageDrawn(int page);
    QPixmap pagePixmap(int page);
    Hit hitTest(const QPointF &scenePos) const;
    TPos hitPos(const Hit &hit, bool withHead) const;
    // Scene position of a system's origin and its engraving; false when none.
    bool systemPlace(int system, QPointF &origin, const EngravedSystem *&es) const;
    void markManualScroll();
    void changeSelection(const TSelection &sel);
    void setHover(const Hit &hit);
    void drawSelection(QPainter *painter);

    StaviraDoc *m_doc = nullptr;
    std::unique_ptr<StaviraPages> m_pages;
    QGraphicsScene *m_scene;
    mutable quint64 m_geomRevision = ~quint64(0);
    mutable std::vector<QRectF> m_pageRects;
    std::vector<char> m_drawn;
    std::map<int, QPixmap> m_pixmaps;
    QString m_lastError;

    double m_zoom = 1.0;
    double m_minZoom = 0.05;
    double m_maxZoom = 20.0;
    double m_pixPerMm = DEFAULT_PIX_PER_MM;
    int m_pageMode = 0;
    int m_pageCols = 1;
    int m_pageGap = 500;
    bool m_pixelCache = false;
    bool m_tileMode = false;
    QColor m_groundColor = QColor(0xe8, 0xe8, 0xe8);
    QColor m_noPageGroundColor = QColor(0xe8, 0xe8, 0xe8);
    int m_distBarsShowMode = 0;

    int m_cursorFlags = CURSOR_CARET | CURSOR_SELECTION;
    QColor m_cursorColor = QColor(0x00, 0x50, 0xc8);
    int m_interactionFlags = INTERACT_SELECT | INTERACT_CHORDS;
    int m_keyboardFlags = 0;
    QPen m_hoverPen = Qt::NoPen;
    QBrush m_hoverBrush = QColor(0, 0, 0, 0x20);
    QPen m_selPen = Qt::NoPen;
    QBrush m_selBrush = QColor(0x30, 0x80, 0xff, 0x50);
    QPen m_complSelPen = Qt::NoPen;
    QBrush m_complSelBrush = QColor(0x30, 0x80, 0xff, 0x50);
    QColor m_complSelObjColor = Qt::transparent;
    QColor m_complSelVoiceColor = Qt::transparent;
    QPen m_selAdjustPen = Qt::NoPen;
    QBrush m_selAdjustBrush = Qt::NoBrush;
    QColor m_selAdjustNumberColor = Qt::transparent;

    bool m_wheelScroll = true;
    bool m_touchZoom = false;
    ScoreScrollOptions m_scrollOptions;
    QElapsedTimer m_clock;
    qint64 m_lastManualScrollMs = -1;
    bool m_programScroll = false;

    TSelection m_selection;
    bool m_dragging = false;
    TPos m_dragAnchor;
    bool m_hovering = false;
    TPos m_hoverPos;
    int m_hoverHead = -1;
};

// For queued connections of si_chordClicked.
Q_DECLARE_METATYPE(Qt::MouseButton)
Q_DECLARE_METATYPE(Qt::KeyboardModifiers)
