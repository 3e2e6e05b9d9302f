#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QLabel>
#include <QString>
#include <QUrl>

#include <functional>

// A label that opens a web address or a new mail message when clicked. A web link opens
// its target, or its own text when the target is empty; a mail link opens "mailto:" and
// its text. With notify parent set a click goes to the parent's handler and opens
// nothing. The setters return the label, so that they chain.
class CHyperLink : public QLabel
{
public:
  enum LinkKind
  {
    kNoLink = 0,
    kWebLink = 1,
    kMailLink = 2,
  };

  explicit CHyperLink(const QString& text = QString(), QWidget* parent = nullptr);

  CHyperLink& setTextColour(COLORREF colour);
  CHyperLink& setUnderline(bool underline);
  CHyperLink& setWebLink(bool link, bool notifyParent);
  CHyperLink& setMailLink(bool link, bool notifyParent);
  CHyperLink& setLinkCursor(const QCursor& cursor);
  CHyperLink& setLinkTarget(const QString& target);

  LinkKind linkKind() const { return m_linkKind; }
  bool notifiesParent() const { return m_notifyParent; }
  COLORREF textColour() const { return m_textColour; }
  // What a click opens; empty for a label without a link.
  QUrl linkUrl() const;

  // Receives the clicks of a label with notify parent set.
  void setParentNotifier(std::function<void(CHyperLink&)> notifier) { m_notifyParentOfClick = std::move(notifier); }
  // Opens the addresses of every link: the desktop's handler unless replaced; an empty
  // opener returns to it.
  static void setUrlOpener(std::function<void(const QUrl&)> opener);

protected:
  void mousePressEvent(QMouseEvent* event) override;

private:
  CHyperLink& setLink(LinkKind kind, bool link, bool notifyParent);

  COLORREF m_textColour;
  LinkKind m_linkKind = kNoLink;
  bool m_notifyParent = false;
  QString m_target;
  std::function<void(CHyperLink&)> m_notifyParentOfClick;
};
