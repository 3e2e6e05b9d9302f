#pragma once
#include "runtime/QvDbSystemServices.h"

// The host's system services: the runtime's defaults over the host's static module
// table, which making the object installs (before the runtime starts).
class QvHostSystemServices : public QvDbSystemServices
{
public:
  QvHostSystemServices();
};
