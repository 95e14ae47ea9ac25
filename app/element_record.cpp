/*
 * Converts an XML element tree into a tree of vars, and back again, by recursing through the
 * children. Attributes become string members of "attrs", and the child elements fill a "children"
 * array.
 */
#include "app/element_record.h"

juce::var elementRecordFor(const juce::XmlElement& element)
{
    auto* record = new juce::DynamicObject();
    // The var takes reference-counted ownership of the object, so the whole record is freed with
    // the result.
    const juce::var result(record);
    record->setProperty("tag", element.getTagName());

    auto* attributes = new juce::DynamicObject();
    for (int i = 0; i < element.getNumAttributes(); ++i)
        attributes->setProperty(element.getAttributeName(i), element.getAttributeValue(i));
    record->setProperty("attrs", juce::var(attributes));

    // Leaf elements get no "children" member, and elementFromRecord() treats a missing array as no
    // children.
    if (element.getNumChildElements() > 0) {
        juce::Array<juce::var> children;
        for (auto* child : element.getChildIterator())
            children.add(elementRecordFor(*child));
        record->setProperty("children", children);
    }
    return result;
}

std::unique_ptr<juce::XmlElement> elementFromRecord(const juce::var& record)
{
    auto* object = record.getDynamicObject();
    // Returns null for a void, an array or an object with no "tag".
    if (object == nullptr || !object->hasProperty("tag"))
        return nullptr;

    auto element = std::make_unique<juce::XmlElement>(object->getProperty("tag").toString());

    if (auto* attributes = object->getProperty("attrs").getDynamicObject())
        for (const auto& attribute : attributes->getProperties())
            element->setAttribute(attribute.name, attribute.value.toString());

    if (auto* children = object->getProperty("children").getArray())
        for (const auto& child : *children)
            if (auto childElement = elementFromRecord(child))
                element->addChildElement(childElement.release());

    return element;
}
