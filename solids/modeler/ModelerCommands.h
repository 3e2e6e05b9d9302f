#pragma once
#include "runtime/QvEdCommand.h"

// The commands of the modeler module, in the group "MODELER GEOMETRY". They ask through
// the user input of the context they run with and do nothing without one.
inline constexpr const char16_t* kModelerCommandGroup = u"MODELER GEOMETRY";

class ModelerCommand : public QvEdCommand
{
public:
  QvString groupKey() const override { return QvString(kModelerCommandGroup); }
  QvRxModule* ownerModule() const override { return nullptr; }
  void setAuxFlag(bool) override {}
  std::uint32_t commandFlags() const override { return 0; }
};

// "ModelerProperties": shows and changes the tessellation parameters every modeler
// geometry draws with, one parameter at a time until Finish. A number that is not
// finite is refused and changes nothing.
class PropertiesCommand : public ModelerCommand
{
public:
  QvString globalKey() const override { return QvString(u"ModelerProperties"); }
  void run(QvEdCommandContext* context) override;
};

// "acisIn": reads a SAT file into new solids, regions and bodies of the drawing's
// active space; a file that cannot be read adds nothing.
class AcisInCommand : public ModelerCommand
{
public:
  QvString globalKey() const override { return QvString(u"acisIn"); }
  void run(QvEdCommandContext* context) override;
};
