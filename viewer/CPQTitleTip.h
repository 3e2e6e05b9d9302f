#pragma once
#include <QFont>
#include <QPointer>
#include <QRect>
#include <QStringList>
#include <QWidget>

#include <functional>

class QSinglePointEvent;

// The body text's first rows, up to `rowLimit`: split at its line breaks and wrapped to
// `width`. A line breaks before the character that would make it wider than `width`; a
// line whose first character alone is wider is left out with what follows it. `advance`
// gives one character's width; no character after the last row is measured.
QStringList wrapTitleTipBody(const QString& body, qreal width, qsizetype rowLimit,
                             const std::function<qreal(QChar)>& advance);

// The borderless tip the drawing control shows over a markup with a title: the title with
// a double red underline and the markup's text wrapped to the title's width, the whole
// tip within the screen's available area (a longer body ends in an ellipsis row). Moving
// off the markup, a click or a key hides it. Mouse input over the tip goes on to the
// window beneath as if the tip were not there.
class CPQTitleTip : public QWidget
{
public:
  CPQTitleTip();
  ~CPQTitleTip() override;

  bool Create(QWidget* parent);
  // Shows the tip at `rect` (in the parent's coordinates), moved onto the screen where it
  // would reach past it, unless it is shown already or no window of the program has the
  // focus.
  void Show(const QRect& rect, const QString& title, const QString& body, int margin);
  void Hide();

  const QStringList& lines() const { return m_lines; }
  int titleWidth() const { return m_titleSize.width(); }
  QRect hoverRect() const { return m_hoverRect; }

protected:
  bool event(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QWidget* widgetBeneath(QPoint global) const;
  void passOn(const QSinglePointEvent& event);
  void hideUnlessMouseWithin();
  void endClick();

  QWidget* m_parent = nullptr;
  // The window that a press on the tip went to: it holds the mouse until the click ends.
  QPointer<QWidget> m_clickTarget;
  QRect m_hoverRect;
  QFont m_font;
  QString m_title;
  QStringList m_lines;
  QSize m_titleSize;
  int m_margin = 0;
};
