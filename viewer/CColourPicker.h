#pragma once
#include "platform/win32/WinGdiTypes.h"

#include <QColor>
#include <QRect>
#include <QString>
#include <QToolButton>

#include <functional>

// The colour value that stands for the automatic colour.
inline constexpr COLORREF kAutomaticColour = 0xFF000000;

// The notifications of the colour picker, with the colour they carry.
enum ColourPickerMessage : int
{
  kColourSelChange = 2025,
  kColourDropDown = 2026,
  kColourCloseUp = 2027,
  kColourSelEndOk = 2028,
  kColourSelEndCancel = 2029,
};

// Entries of the pop-up besides the colour cells 0..count-1.
enum ColourPickerEntry : int
{
  kNoEntry = -1,
  kCustomEntry = -2,
  kDefaultEntry = -3,
};

struct ColourPickerColour
{
  COLORREF colour;
  const char* name;
};
inline constexpr int kColourPickerCount = 40;
inline constexpr int kColourPickerColumns = 8;
extern const ColourPickerColour kColourPickerTable[kColourPickerCount];

// The entry the cursor key moves to from `current`, with or without the two text entries.
int colourPickerStep(int current, int key, bool hasDefault, bool hasCustom);

class ColourPickerPopup;

// A button showing a colour swatch with a drop-down arrow. A click opens a palette of the
// 40 named colours with "Automatic" above and "More Colours..." below; the button reports
// dropping down, hovering, closing up and the end of the choice to its handler.
class CColourPicker : public QToolButton
{
public:
  using Notify = std::function<void(int message, COLORREF colour, int controlId)>;

  explicit CColourPicker(QWidget* parent = nullptr);

  COLORREF GetColour() const { return m_selectionMode == 1 ? m_textColour : m_backColour; }
  void SetColour(COLORREF colour);
  // 1: the picked colour is the text colour; otherwise the swatch colour.
  void setSelectionMode(int mode) { m_selectionMode = mode; }
  void setTrackSelection(bool on) { m_trackSelection = on; }
  void setTexts(const QString& defaultText, const QString& customText);
  void setNotify(Notify notify) { m_notify = std::move(notify); }

  bool popupActive() const { return m_popupActive; }
  ColourPickerPopup* popup() const { return m_popup; }
  QRect arrowRect() const { return m_arrowRect; }
  QSize sizeHint() const override;

  // What the pop-up reports; answers 1.
  int fromPopup(int message, COLORREF colour);

protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  int arrowSize() const;
  void openPopup();
  void send(int message, COLORREF colour);

  bool m_popupActive = false;
  bool m_trackSelection = false;
  COLORREF m_backColour;
  COLORREF m_textColour;
  int m_selectionMode = 2;
  QRect m_arrowRect;
  QString m_defaultText;
  QString m_customText;
  ColourPickerPopup* m_popup = nullptr;
  Notify m_notify;
};

// The palette that a colour picker opens under itself. It deletes itself when the choice
// ends.
class ColourPickerPopup : public QWidget
{
public:
  ColourPickerPopup(QPoint topLeft, COLORREF colour, CColourPicker* picker, const QString& defaultText,
                    const QString& customText);

  int currentIndex() const { return m_current; }
  int chosenIndex() const { return m_chosen; }
  // The client rectangle of an entry: a cell, the custom or the default entry.
  QRect entryRect(int index) const;

protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  bool event(QEvent* event) override;

private:
  void placeOnScreen(QPoint topLeft);
  int entryAt(QPoint point) const;
  void changeSelection(int index);
  void endSelection(bool accepted);
  void drawEntry(class QPainter& painter, int index) const;

  CColourPicker* m_picker;
  QString m_defaultText;
  QString m_customText;
  int m_box = 18;
  int m_margin = 2;
  int m_rows = (kColourPickerCount + kColourPickerColumns - 1) / kColourPickerColumns;
  int m_current = kNoEntry;
  int m_chosen = kNoEntry;
  QRect m_customRect;
  QRect m_defaultRect;
  COLORREF m_initial;
  COLORREF m_colour;
  bool m_dialogOpen = false;
  bool m_ended = false;
};
