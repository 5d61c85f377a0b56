#pragma once

namespace vellomark {

// Where a text's candidate tasks were extracted, and why there.
enum class ExtractionPlace {
    // By the backend.
    Backend,
    // On this computer: no backend address is configured.
    ThisComputerWithoutBackend,
    // On this computer: VELLOMARK_USE_MOCK_AI=1 asked for it, whatever the backend address.
    ThisComputerOnRequest,
};

} // namespace vellomark
