/** Error codes of the plan that callers tell apart. */
export const PlanCode = {
  /** The work or the control changed while the version before a change of structure kind was kept. */
  changedDuringStructure: 'MIRL_CHANGED_DURING_STRUCTURE',
} as const;
