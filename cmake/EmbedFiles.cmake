# Filled in with the embedded UI table generator.
