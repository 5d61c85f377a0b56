// Placeholder translation unit so the feature library always has a source.
