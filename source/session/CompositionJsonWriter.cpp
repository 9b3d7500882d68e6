/*
 * Builds a juce::var tree for one composition, the shape the reader parses: scalar identity
 * fields, a plan object, and a parts array of role objects, each role's notes and controls as
 * tuples. Each DynamicObject is handed to a var at once, which holds it from then on. Floats in
 * the plan are written as the FloatText argument says.
 */
#include "session/CompositionJsonWriter.h"

#include "session/JsonTreeBuilding.h"
#include "session/SessionJsonWriter.h"

namespace quorelle
{
namespace
{
// "effectiveMode" and "rationale" come last, whatever their place in the record.
juce::var writePlanJson (const CompositionPlan& plan, FloatText floats)
{
    // Keys are set in order, so "effectiveMode" and "rationale" follow the fields shared with
    // older schemas.
    auto* object = new juce::DynamicObject();
    object->setProperty ("rhythmPeriod", jsonInteger (plan.rhythmPeriod));
    object->setProperty ("phraseTicks", jsonInteger (plan.phraseTicks));
    object->setProperty ("registerBase", jsonInteger (plan.registerBase));
    object->setProperty ("gatePermille", jsonInteger (plan.gatePermille));
    object->setProperty ("motif", jsonIntegers (plan.motif));
    object->setProperty ("rhythm", jsonIntegers (plan.rhythm));
    object->setProperty ("phrases", jsonIntegers (plan.phrases));
    object->setProperty ("tensions", jsonIntegers (plan.tensions));
    object->setProperty ("channels", jsonIntegers (plan.channels));
    object->setProperty ("scale", jsonInteger (plan.scale));
    object->setProperty ("effectiveScale", jsonInteger (plan.effectiveScale));
    object->setProperty ("ensembleLogic", jsonInteger (plan.ensembleLogic));
    object->setProperty ("rhythmFeel", jsonInteger (plan.rhythmFeel));
    // Only these two plan fields are single-precision, so only they depend on `floats`.
    object->setProperty ("tension", jsonFloat (plan.tension, floats));
    object->setProperty ("motion", jsonFloat (plan.motion, floats));
    object->setProperty ("effectiveMode", jsonInteger (plan.effectiveMode));
    object->setProperty ("rationale", plan.rationale);
    return juce::var (object);
}

juce::var writeRoleJson (const Role& role)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("role", role.name);
    object->setProperty ("description", role.description);
    object->setProperty ("locked", role.locked);
    object->setProperty ("muted", role.muted);
    object->setProperty ("solo", role.solo);
    object->setProperty ("notes", writeNoteTuples (role.notes));
    object->setProperty ("controls", writeControlTuples (role.controls));
    return juce::var (object);
}
} // namespace

juce::var writeCompositionJson (const Composition& composition, FloatText floats)
{
    auto* object = new juce::DynamicObject();
    object->setProperty ("id", composition.id);
    object->setProperty ("sourceHash", composition.sourceHash);
    // The seed goes through writeSeedJson, the counterpart of readJsonSeed.
    object->setProperty ("seed", writeSeedJson (composition.seed));
    object->setProperty ("family", jsonInteger (composition.family));
    object->setProperty ("mode", jsonInteger (composition.mode));
    object->setProperty ("length", jsonInteger (composition.length));
    object->setProperty ("voiceCount", jsonInteger (composition.voiceCount));
    object->setProperty ("plan", writePlanJson (composition.plan, floats));

    juce::Array<juce::var> parts;
    // Writes the first voiceCount roles, never more than roleCount; the reader needs exactly
    // voiceCount parts back.
    for (int slot = 0; slot < composition.voiceCount && slot < roleCount; ++slot)
        parts.add (writeRoleJson (composition.roles[static_cast<size_t> (slot)]));
    object->setProperty ("parts", juce::var (std::move (parts)));
    return juce::var (object);
}

} // namespace quorelle
