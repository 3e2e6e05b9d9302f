#include "viewer/CDropDownToolBar.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int kDropListWidth = 280;

int commandOf(const QAction* action) { return action->data().isValid() ? action->data().toInt() : 0; }

// The pictures of one image strip, with the strip's bottom-left colour transparent;
// none when the strip is missing or narrower than one picture.
std::vector<QPixmap> cutPictures(const QImage& strip, int size)
{
  if (strip.isNull() || size <= 0 || strip.width() / size == 0)
    return {};
  const QColor transparent = strip.pixelColor(0, strip.height() - 1);
  QImage image = strip.convertToFormat(QImage::Format_ARGB32);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (image.pixelColor(x, y) == transparent)
        image.setPixelColor(x, y, Qt::transparent);
  std::vector<QPixmap> pictures;
  for (int i = 0; i < strip.width() / size; ++i)
    pictures.push_back(QPixmap::fromImage(image.copy(i * size, 0, size, image.height())));
  return pictures;
}

}

CDropDownToolBar::CDropDownToolBar(QWidget* parent)
    : QToolBar(parent)
{
}

QAction* CDropDownToolBar::addButton(int command, const QString& text)
{
  QAction* action = addAction(text);
  action->setData(command);
  return action;
}

QList<QAction*> CDropDownToolBar::buttonActions() const
{
  QList<QAction*> buttons;
  for (QAction* action : actions())
    if (!action->isSeparator() && commandOf(action) != 0)
      buttons.append(action);
  return buttons;
}

QAction* CDropDownToolBar::buttonAction(int command) const
{
  for (QAction* action : buttonActions())
    if (commandOf(action) == command)
      return action;
  return nullptr;
}

QToolButton* CDropDownToolBar::button(int command) const
{
  QAction* action = buttonAction(command);
  return action ? qobject_cast<QToolButton*>(widgetForAction(action)) : nullptr;
}

bool CDropDownToolBar::setButtonImages(int buttonSize, const QImage& normal, const QImage& hot, const QImage& disabled)
{
  const struct
  {
    const QImage& strip;
    QIcon::Mode mode;
    bool wanted;
  } lists[] = {{normal, QIcon::Normal, true}, {hot, QIcon::Active, !hot.isNull()},
               {disabled, QIcon::Disabled, !disabled.isNull()}};
  std::vector<std::vector<QPixmap>> pictures;
  for (const auto& list : lists) {
    pictures.push_back(list.wanted ? cutPictures(list.strip, buttonSize) : std::vector<QPixmap>());
    if (list.wanted && pictures.back().empty())
      return false;
  }
  const QList<QAction*> buttons = buttonActions();
  for (qsizetype i = 0; i < buttons.size() && std::size_t(i) < pictures[0].size(); ++i) {
    QIcon icon;
    for (std::size_t list = 0; list < pictures.size(); ++list)
      if (std::size_t(i) < pictures[list].size())
        icon.addPixmap(pictures[list][std::size_t(i)], lists[list].mode);
    buttons[i]->setIcon(icon);
  }
  setIconSize(QSize(buttonSize, normal.height()));
  return true;
}

const CDropDownToolBar::DropDownRecord* CDropDownToolBar::recordOf(int command) const
{
  for (const DropDownRecord& record : m_records)
    if (record.command == command)
      return &record;
  return nullptr;
}

void CDropDownToolBar::addDropDownButton(CommandHandler owner, int command, QMenu* menu, bool showCheck,
                                         int checkedCommand)
{
  m_dropArrows = true;
  m_records.push_back({std::move(owner), command, menu, showCheck, checkedCommand});
  QToolButton* toolButton = button(command);
  if (!toolButton || !menu || toolButton->menu() == menu)
    return;
  toolButton->setMenu(menu);
  toolButton->setPopupMode(QToolButton::MenuButtonPopup);
  connect(menu, &QMenu::aboutToShow, this, [this, command] { prepareMenu(command); });
  connect(menu, &QMenu::triggered, this, [this, command](QAction* chosen) {
    const DropDownRecord* record = recordOf(command);
    if (record && record->owner)
      record->owner(commandOf(chosen));
  });
}

void CDropDownToolBar::prepareMenu(int command)
{
  const DropDownRecord* record = recordOf(command);
  if (!record || !record->showCheck)
    return;
  for (QAction* entry : record->menu->actions()) {
    entry->setCheckable(true);
    entry->setChecked(commandOf(entry) == record->checkedCommand);
  }
}

int CDropDownToolBar::setDropDownChecked(int command, int checkedCommand)
{
  int count = 0;
  for (DropDownRecord& record : m_records)
    if (record.command == command) {
      record.checkedCommand = checkedCommand;
      ++count;
    }
  return count;
}

bool CDropDownToolBar::insertComboBox(QComboBox* combo, int index, int id, int width, int dropHeight)
{
  const QList<QAction*> all = actions();
  if (!combo || index < 0 || index >= all.size())
    return false;
  QAction* place = all[index];
  combo->setFixedWidth(width);
  combo->setFont(font());
  combo->setMaxVisibleItems(std::max(1, dropHeight / CLayerComboBox::kItemHeight));
  combo->view()->setMinimumWidth(kDropListWidth);
  combo->setObjectName(QString::number(id));
  insertWidget(place, combo);
  removeAction(place);
  return true;
}
