#pragma once
#include "entities/text/QvDbAttribute.h"

// An attribute definition's record: the attribute part and the prompt. It measures its
// tag outside block definitions and its default value inside one.
class QvDbAttributeDefinitionImpl : public QvDbAttributeImpl
{
public:
  QvString measuredString() const override;
  QvString* definitionPrompt() override { return &prompt; }
  // Owned by no block, or by the model-space or a paper-space block.
  bool inLayoutBlock() const;

  QvString prompt;
};

// The ATTDEF entity: a text inside a block definition that describes an attribute of its
// references, with a tag, a prompt, a default value (the text string) and flags.
class QvDbAttributeDefinition : public QvDbAttributeText
{
  QV_DECLARE_MEMBERS(QvDbAttributeDefinition);
  QV_DECLARE_DB_FACTORY(QvDbAttributeDefinition);

public:
  static QvSmartPtr<QvDbAttributeDefinition> instantiate() { return instantiateEntity<QvDbAttributeDefinition>(); }

  QV_DECLARE_ENTITY_FIELDS_FILING()

  QvString prompt() const;
  // Outside a block definition (or without a database) the tag, or as text when a field
  // gives the value; inside one nothing, unless constant and visible, which draws as text.
  bool drawInWorld(QvGiWorldDraw* worldDraw) const override;
  // The entity's move, then a block record as the new owner has attribute definitions.
  void moveToNewOwner(QvDbIdPair& pair, QvDbObject* owner, QvDbIdMapping& mapping) override;

protected:
  explicit QvDbAttributeDefinition(QvDbObjectImpl* impl)
      : QvDbAttributeText(impl)
  {
  }

private:
  // Whether the "TEXT" field shows the value in a layout: it is not marked to keep the tag.
  bool showsFieldValue() const;
  QvDbAttributeDefinitionImpl* impl() const { return static_cast<QvDbAttributeDefinitionImpl*>(objectImpl()); }
};
