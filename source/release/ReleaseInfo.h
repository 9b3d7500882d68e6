#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace miravolteks::release
{

// What identifies this build to the user and to support.
extern const char* const productName;
extern const char* const productVersion;
extern const char* const architecture; // the processor this build was compiled for
extern const char* const makerLine;
extern const char* const tagline;

// The maker's web site (secure scheme, no trailing slash) and support mailbox.
extern const char* const websiteAddress;
extern const char* const supportEmailAddress;

// One product of the maker's catalogue.
struct ProductInfo
{
    juce::String name;
    juce::String description;
    juce::String manualSlug; // the product's folder in the manual address
};

// The catalogue record of this product, or a record with only the product's
// name when the catalogue holds none.
const ProductInfo& currentProduct();

// "VST3", "AUv2" or "Format unavailable".
juce::String formatName (juce::AudioProcessor::WrapperType wrapperType);

// Three lines: identity (name, version, format, architecture), description,
// maker and tagline; no final line feed.
juce::String aboutText (juce::AudioProcessor::WrapperType wrapperType);

// The template the user fills in and sends to support; CR LF line ends.
juce::String bugReportText (juce::AudioProcessor::WrapperType wrapperType);

// The addresses the about actions and the reminder open.
juce::String supportPageAddress();
juce::String manualAddress();
juce::String licensesAddress();

// "mailto:" the support address with the feedback subject and the bug-report
// template as body, both percent-encoded.
juce::String feedbackMailLink (juce::AudioProcessor::WrapperType wrapperType);

} // namespace miravolteks::release
