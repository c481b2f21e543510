// Placeholder until the common services land.
