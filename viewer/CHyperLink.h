#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QLabel>
#include <QString>
#include <QTimer>
#include <QUrl>

#include <functional>

class QPainter;

// A label with its own painting (a solid or graded background, raised, rotated or
// flashing text) that opens a web address or a new mail message when clicked. A web
// link opens its target, or its own text when the target is empty; a mail link opens
// "mailto:" and its text. With notify parent set a click goes to the parent's handler
// and opens nothing; links open through the desktop (openWithDesktop). The setters return the label, so that they chain, and repaint it
// with what lies beneath it.
//
// The text is placed by the label's alignment: centred or right-aligned text wraps,
// left-aligned text wraps only with word wrap on, and centred both ways stands for a
// single line centred in the label. A frame, sunken or bordered, lies outside the area
// the label paints.
class CHyperLink : public QLabel
{
public:
  enum LinkKind
  {
    kNoLink = 0,
    kWebLink = 1,
    kMailLink = 2,
  };
  enum FlashKind
  {
    kNoFlash = 0,
    kFlashText = 1,
    kFlashBackground = 2,
  };
  static constexpr int kFlashInterval = 500;

  explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);

  // Graded: strips from the colour to the second colour, left to right; else the
  // colour fills the label.
  CHyperLink& setBackground(COLORREF colour, COLORREF secondColour, bool graded);
  CHyperLink& setTextColour(COLORREF colour);
  CHyperLink& setText(const QString& text);
  CHyperLink& setBold(bool bold);
  CHyperLink& setFaceName(const QString& face, BYTE charSet);
  CHyperLink& setUnderline(bool underline);
  CHyperLink& setItalic(bool italic);
  CHyperLink& setPointSize(int points);
  CHyperLink& setSunken(bool sunken);
  CHyperLink& setBorder(bool border);
  // Transparent: the label paints only its text, over what lies beneath it.
  CHyperLink& setTransparent(bool transparent);
  CHyperLink& flashText(bool flash);
  CHyperLink& flashBackground(bool flash);
  CHyperLink& setWebLink(bool link, bool notifyParent);
  CHyperLink& setLinkCursor(const QCursor& cursor);
  // A second copy of the text in the raised colour, one pixel down and right when down,
  // else up and left.
  CHyperLink& setRaised(bool raised, bool down);
  // The text turned counter-clockwise by the degrees, drawn from the label's centre on
  // its base line when rotated is set.
  CHyperLink& setAngle(int degrees, bool rotated);
  CHyperLink& setRaisedColour(COLORREF colour);
  CHyperLink& setLogFont(const LOGFONT& font);
  CHyperLink& setMailLink(bool link, bool notifyParent);
  CHyperLink& setLinkTarget(const QString& target);

  LinkKind linkKind() const { return m_linkKind; }
  bool notifiesParent() const { return m_notifyParent; }
  COLORREF textColour() const { return m_textColour; }
  const LOGFONT& logFont() const { return m_logFont; }
  FlashKind flashKind() const { return m_flashKind; }
  // The timer of the flashing, running while the label flashes.
  const QTimer& flashTimer() const { return m_flashTimer; }
  // What a click opens; empty for a label without a link.
  QUrl linkUrl() const;

  // Receives the clicks of a label with notify parent set.
  void setParentNotifier(std::function<void(CHyperLink&)> notifier) { m_notifyParentOfClick = std::move(notifier); }

protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

private:
  CHyperLink& setLink(LinkKind kind, bool link, bool notifyParent);
  CHyperLink& setFlash(FlashKind kind, bool flash);
  // The font made again from the description.
  CHyperLink& rebuildFont();
  CHyperLink& applyFrame();
  CHyperLink& repaintWithParent();
  void paintClient(QPainter& painter, const QRect& client) const;
  void paintBackground(QPainter& painter, const QRect& client) const;
  void paintText(QPainter& painter, const QRect& client) const;

  COLORREF m_textColour;
  COLORREF m_raisedColour = RGB(255, 255, 255);
  LOGFONT m_logFont{};
  // Set for a solid background; graded and unset backgrounds have none.
  bool m_hasBackgroundBrush = false;
  bool m_graded = false;
  COLORREF m_backgroundColour = 0;
  COLORREF m_secondColour = 0;
  QTimer m_flashTimer;
  int m_flashPhase = 0;
  FlashKind m_flashKind = kNoFlash;
  LinkKind m_linkKind = kNoLink;
  bool m_transparent = false;
  bool m_raised = false;
  bool m_raisedDown = false;
  bool m_rotated = false;
  bool m_sunken = false;
  bool m_border = false;
  bool m_notifyParent = false;
  QString m_target;
  std::function<void(CHyperLink&)> m_notifyParentOfClick;
};
