#pragma once
#include "viewer/CLayerComboBox.h"

#include <QImage>
#include <QPixmap>
#include <QToolBar>

#include <functional>
#include <vector>

class QComboBox;
class QMenu;
class QToolButton;

// A tool bar whose buttons carry command ids, take their pictures from strips of
// 24-bit images with a transparent colour, may open a menu from a drop-down arrow that
// shows the last choice checked, and may give a button's place to a combo box.
class CDropDownToolBar : public QToolBar
{
public:
  // Where a drop-down button's menu commands go.
  using CommandHandler = std::function<void(int command)>;

  explicit CDropDownToolBar(QWidget* parent = nullptr);

  // A button for the command (its id travels in the action's data).
  QAction* addButton(int command, const QString& text);
  QAction* buttonAction(int command) const;
  QToolButton* button(int command) const;

  // Cuts each image into pictures buttonSize wide and gives them to the buttons in
  // order: the normal pictures and, when given, the hot and disabled ones. The colour
  // of an image's bottom-left pixel is transparent. False at the first image that is
  // missing or narrower than one picture; the buttons keep the pictures they had.
  bool setButtonImages(int buttonSize, const QImage& normal, const QImage& hot = QImage(),
                       const QImage& disabled = QImage());

  // Gives the command's button a drop-down arrow that opens the menu; its commands go to
  // the owner, and with showCheck the menu shows checkedCommand checked.
  void addDropDownButton(CommandHandler owner, int command, QMenu* menu, bool showCheck, int checkedCommand);
  // Sets the checked command of every record of the button; the number of records.
  int setDropDownChecked(int command, int checkedCommand);
  bool dropArrowsEnabled() const { return m_dropArrows; }

  // Puts the combo box, named by its id, in the place of the button at index: width
  // pixels wide, its list dropHeight pixels high (in layer items) and 280 wide; false
  // for an index without a button.
  bool insertComboBox(QComboBox* combo, int index, int id, int width, int dropHeight);
  CLayerComboBox& layerCombo() { return m_layerCombo; }

private:
  struct DropDownRecord
  {
    CommandHandler owner;
    int command;
    QMenu* menu;
    bool showCheck;
    int checkedCommand;
  };

  const DropDownRecord* recordOf(int command) const;
  void prepareMenu(int command);
  QList<QAction*> buttonActions() const;

  CLayerComboBox m_layerCombo;
  std::vector<DropDownRecord> m_records;
  bool m_dropArrows = false;
};
