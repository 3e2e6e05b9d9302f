#include "viewer/CFontFolderDlg.h"

#include "ViewerAppTestSupport.h"
#include "viewer/QtStrings.h"
#include "viewer/ViewerHostAppServices.h"
#include "viewer/ViewerServices.h"

#include <QTreeWidget>

#include <optional>

namespace {

// The dialog in the whole program, whose drawing control's font services take the list.
class CFontFolderDlgTest : public ViewerAppTest
{
protected:
  CFontFolderDlgTest() { start(); }

  // A dialog whose folder chooser gives the texts in turn.
  std::unique_ptr<CFontFolderDlg> dialogChoosing(QStringList chosen)
  {
    auto dialog = std::make_unique<CFontFolderDlg>(&frame());
    dialog->setFolderChooser([chosen]() mutable { return chosen.isEmpty() ? QString() : chosen.takeFirst(); });
    return dialog;
  }

  static QStringList rows(const CFontFolderDlg& dialog)
  {
    QStringList texts;
    for (int row = 0; row < dialog.list()->topLevelItemCount(); ++row)
      texts.append(dialog.list()->topLevelItem(row)->text(0));
    return texts;
  }

  static std::optional<std::u16string> stored(QvSettingsRoot root)
  {
    return readSettingsString(root, u"SOFTWARE\\Quovel", u"FontPath");
  }

  QStringList servicesFolders() const
  {
    QStringList texts;
    for (const QvString& folder : control().services().hostServices().fontFolders())
      texts.append(toQString(folder));
    return texts;
  }
};

TEST_F(CFontFolderDlgTest, OkStoresTheUsersValueAndHandsTheFoldersToTheServices)
{
  writeSettingsString(QvSettingsRoot::Machine, u"SOFTWARE\\Quovel", u"FontPath", u"/machine/;");
  auto dialog = dialogChoosing({QStringLiteral("/b"), QString(), QStringLiteral("/"), QStringLiteral("/a/")});
  EXPECT_EQ(rows(*dialog), QStringList({"/machine/"}));
  dialog->list()->topLevelItem(0)->setSelected(true);
  dialog->deleteSelected();
  for (int i = 0; i < 4; ++i)
    dialog->addFolder();
  // Added at the top; a root folder ends in one separator.
  EXPECT_EQ(rows(*dialog), QStringList({"/a/", "/", "/b/"}));
  dialog->accept();
  EXPECT_EQ(stored(QvSettingsRoot::User), std::u16string(u"/a/;/;/b/;"));
  EXPECT_EQ(stored(QvSettingsRoot::Machine), std::u16string(u"/machine/;"));
  EXPECT_EQ(servicesFolders(), QStringList({"/a/", "/", "/b/"}));
  // Read back, the user's value wins over the machine's.
  EXPECT_EQ(rows(*dialogChoosing({})), QStringList({"/a/", "/", "/b/"}));
}

TEST_F(CFontFolderDlgTest, AnEmptyListStoresAnEmptyValueAndCancelStoresNothing)
{
  writeSettingsString(QvSettingsRoot::User, u"SOFTWARE\\Quovel", u"FontPath", u"a/;b/;c/;");
  control().services().hostServices().fontFolders().append(QvString(u"a/"));
  {
    auto dialog = dialogChoosing({QStringLiteral("d")});
    EXPECT_EQ(rows(*dialog), QStringList({"a/", "b/", "c/"}));
    dialog->addFolder();
    dialog->reject();
  }
  EXPECT_EQ(stored(QvSettingsRoot::User), std::u16string(u"a/;b/;c/;"));
  EXPECT_EQ(servicesFolders(), QStringList({"a/"}));

  auto dialog = dialogChoosing({});
  dialog->list()->selectAll();
  dialog->deleteSelected();
  EXPECT_EQ(dialog->list()->topLevelItemCount(), 0);
  dialog->accept();
  EXPECT_EQ(stored(QvSettingsRoot::User), std::u16string());
  EXPECT_TRUE(servicesFolders().isEmpty());
}

} // namespace
