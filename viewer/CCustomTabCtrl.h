#pragma once
#include "platform/win32/WinGdiTypes.h"
#include "viewer/TabStripButtonStyle.h"

#include <QEvent>
#include <QFont>
#include <QPolygon>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// Optional styles of the tab strip, in the low bits of its style.
enum TabStripStyle : unsigned
{
  kTabStripFixedWidth = 0x01,      // every tab as wide as the widest label
  kTabStripFourButtons = 0x02,     // first and last buttons outside previous and next
  kTabStripAutoHideButtons = 0x04, // buttons hidden while all tabs fit or fewer than two
  kTabStripMultiHighlight = 0x10,  // Ctrl+click toggles a tab's highlight
  kTabStripEditLabels = 0x20,      // double-clicking the selected tab edits its label
};

// What the strip tells its parent.
enum TabStripCode : std::uint32_t
{
  kTabStripClick = 1,
  kTabStripRightClick = 2,
  kTabStripSelectionChanged = 3,
  kTabStripHighlightChanged = 4,
  kTabStripLabelUpdate = 7,
  kTabStripOutOfMemory = 8,
};

// Hit-test results and pressed targets that are not tabs.
enum TabStripHit : int
{
  kTabStripFirstButton = -1,
  kTabStripPreviousButton = -2,
  kTabStripNextButton = -3,
  kTabStripLastButton = -4,
  kTabStripNothing = -5,
};

// Results of the indexed operations.
enum TabStripResult : int
{
  kTabStripOk = 0,
  kTabStripNoMemory = -1,
  kTabStripBadIndex = -2,
  kTabStripNoStyle = -3,
  kTabStripNotSelected = -5,
  kTabStripAlreadyEditing = -6,
  kTabStripLabelTooLong = -7,
};

class CCustomTabCtrl;
class QLineEdit;
class QPainter;

// The record of one notification. The tab fields are filled only when the index is 0 or
// more; the point is the mouse's, in the strip's coordinates, for codes 1 to 4.
struct TabStripNotify
{
  CCustomTabCtrl* strip = nullptr;
  std::uint32_t controlId = 0;
  std::uint32_t code = 0;
  std::int32_t index = 0;
  char16_t label[120] = {};
  std::int32_t itemData = 0;
  RECT textRect = {};
  POINT point = {};
  std::int32_t selected = 0;
  std::int32_t highlighted = 0;
};

// The notification as it is sent to the strip's parent, synchronously; the parent
// answers in result, which counts only for the label update (0 takes the new label).
class TabStripNotifyEvent : public QEvent
{
public:
  static QEvent::Type eventType();

  explicit TabStripNotifyEvent(const TabStripNotify& record)
      : QEvent(eventType())
      , record(record)
  {
  }

  TabStripNotify record;
  long result = 0;
};

// One tab.
struct TabStripItem
{
  QString label;
  std::int32_t itemData = 0;
  // The full extent, slanted sides included, and the part between the slanted sides;
  // right and bottom edges are outside.
  RECT outline = {};
  RECT textRect = {};
  // The hit and fill area: six points, filled with the winding rule.
  QPolygon region;
  // 0 not shown; 1 and 2 the sliver of the tab left of the first visible one (1 when
  // selected); 3 a whole trapezoid (the selected and the last tab); 4 a trapezoid whose
  // right side folds under the next tab.
  std::uint8_t shape = 0;
  bool selected = false;
  bool highlighted = false;
  bool highlightChanged = false;
};

// The strip of slanted, overlapping tabs along the bottom of the drawing view: one per
// layout. Clicking a tab selects it and tells the parent; when the tabs do not fit,
// scroll buttons at the left end move the first visible tab. The strip paints through
// an off-screen picture and reports everything to its parent as TabStripNotifyEvents.
class CCustomTabCtrl : public QWidget
{
public:
  static constexpr int kMaxLabelLength = 119;
  static constexpr int kStepTimerPeriod = 100;
  static constexpr std::uint32_t kStepInterval = 250;

  CCustomTabCtrl();
  ~CCustomTabCtrl() override;

  // Places the strip in the parent with the style bits and control id, then lays it out.
  bool Create(unsigned style, const RECT& rect, QWidget* parent, unsigned id);

  // Replaces both label fonts (the bold one is the same with weight 700); with redraw
  // the tabs are laid out again and repainted.
  void SetControlFont(const QFont& font, bool redraw);
  const QFont& normalFont() const { return m_normalFont; }
  const QFont& boldFont() const { return m_boldFont; }

  int InsertItem(int index, const QString& label, std::int32_t data);
  void DeleteAllItems();
  int GetItemCount() const { return int(m_items.size()); }
  int GetCurSel() const { return m_selected; }
  // Selects without notifying, scrolling as far left as the tabs on its right allow.
  int SetCurSel(int index);
  int GetItemText(int index, QString& label) const;
  int SetItemData(int index, std::int32_t data);
  int HitTest(int x, int y) const;
  int HighlightItem(int index, bool fromUser, bool ctrlDown);
  int EditLabel(int index, bool fromMouse);

  unsigned style() const { return m_style; }
  unsigned controlId() const { return m_controlId; }
  const TabStripItem& item(int index) const { return *m_items.at(std::size_t(index)); }
  int firstVisible() const { return m_firstVisible; }
  // 0 hidden, 1 normal, 2 hot, 3 pressed, for the first, previous, next and last button.
  int buttonState(TabStripHit button) const { return m_buttonStates[buttonSlot(button)]; }
  // The width of a label as the layout measures it, with the bold font.
  int labelWidth(const QString& label) const;

  // One tick of the held-button timer: a held scroll button steps once at least
  // kStepInterval milliseconds after its previous step.
  void stepHeldButton();
  bool stepTimerActive() const { return m_stepTimer != 0; }

  // The scroll buttons' looks from the visual style, or none for the classic look. The
  // strip reads them when it is placed and whenever the style changes.
  void setButtonStyle(std::optional<TabStripButtonStyle> style) { m_buttonStyle = std::move(style); }
  const std::optional<TabStripButtonStyle>& buttonStyle() const { return m_buttonStyle; }

protected:
  // Milliseconds of a steady clock.
  virtual std::uint32_t tickCount() const;

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void timerEvent(QTimerEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  enum Action
  {
    kPrevious = 0,
    kNext = 1,
    kBringIntoView = 2,
    kFit = 3,
    kFirst = 4,
    kLast = 5,
    kFollowEdit = 6,
  };

  static int buttonSlot(int button) { return -button - 1; }
  int buttonWidth() const { return height() - 3; }
  int buttonCount() const { return (m_style & kTabStripFourButtons) ? 4 : 2; }
  int buttonBlockWidth() const { return buttonCount() * buttonWidth() + 3; }
  bool buttonShown(int button) const { return m_buttonStates[buttonSlot(button)] != 0; }
  RECT buttonHitRect(int button) const;
  RECT buttonDrawRect(int button) const;
  Action buttonAction(int button) const;

  void computeWidths();
  void layOut(int offset);
  void layOutAgain();
  void recalculate(Action action, int tab = 0);
  void selectByUser(int index);
  void pressAt(const QPoint& point, Qt::KeyboardModifiers modifiers, bool notifyClick);
  long notify(std::uint32_t code, int index, const QPoint& point);
  void stopStepTimer();
  void paintTab(QPainter& painter, const TabStripItem& tab, const QFont& font) const;
  void paintButtons(QPainter& painter) const;
  void loadVisualStyle();

  // Label editing.
  RECT editRect(const TabStripItem& tab, const QString& measured) const;
  void placeEdit();
  void editTextChanged(const QString& text);
  bool finishEdit(bool keepText);
  void cancelEdit();

  std::vector<std::unique_ptr<TabStripItem>> m_items;
  int m_selected = -1;
  int m_firstVisible = 0;
  std::array<int, 4> m_buttonStates = {0, 0, 0, 0};
  int m_pressed = kTabStripNothing;
  std::uint32_t m_stepTime = 0;
  int m_stepTimer = 0;
  unsigned m_style = 0;
  unsigned m_controlId = 0;
  QFont m_normalFont;
  QFont m_boldFont;
  QLineEdit* m_edit = nullptr;
  QString m_savedLabel;
  std::optional<TabStripButtonStyle> m_buttonStyle;
};
