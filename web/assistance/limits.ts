/** Size limits of the assistance contract and of a request; lengths count UTF-16 units unless named bytes. */
export const AssistanceLimit = {
  /** Bytes of any request body (UTF-8). */
  requestBody: 524_288,
  /** Bytes of a successful answer other than "infer". */
  answer: 65_536,
  /** Bytes of a successful "infer" answer. */
  inferAnswer: 8_388_608,
  /** An authorization address. */
  authorizationUrl: 16_384,
  /** Models in a connection record. */
  models: 100,
  /** Accounts in a connection record. */
  profiles: 20,
  /** System instructions of an inference. */
  instructions: 8000,
  /** Task data of an inference. */
  input: 450_000,
  /** The model's reply text. */
  replyText: 1_600_000,
  /** The author's instruction. */
  instruction: 4000,
  /** Scene parts of one request. */
  selections: 100,
  /** Cards of one request. */
  cards: 50,
  /** One selected slice. */
  slice: 64_000,
  /** Instruction, slices with their titles and chapter names, cards with their titles, together. */
  context: 64_000,
  /** Observations of a proposal. */
  observations: 40,
  /** One observation's text. */
  observation: 3000,
  /** Edits of a proposal. */
  edits: 100,
  /** One edit's replacement. */
  replacement: 64_000,
  /** Observation texts and replacements together. */
  proposalText: 256_000,
  /** New and old instruction, parts, observations and replacements of a follow-up together. */
  followUp: 64_000,
} as const;
